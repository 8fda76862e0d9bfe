// stb_image's PNG reader, the packer's image decoder: it decodes the same on
// every host the packer is built for, so a .png packs into the same bytes on
// Linux and on Windows. Built in stb_png.cpp, from memory only.
#pragma once

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>
