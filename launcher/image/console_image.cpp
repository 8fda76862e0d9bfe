// Linked into the console launcher image.
#include "launcher/flavours.h"

const Flavour& flavour() { return kConsoleFlavour; }
