// The decoder's code, in a unit of its own: it copies zero bytes from a null
// pointer for an empty data chunk, which the sanitizers' nonnull check would
// stop on (see the build file).
#define STB_IMAGE_IMPLEMENTATION
#include "packer/resources/stb_png.h"
