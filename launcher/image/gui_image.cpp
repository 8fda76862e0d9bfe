// Linked into the GUI launcher image.
#include "launcher/flavours.h"

const Flavour& flavour() { return kGuiFlavour; }
