// Linked into the host tests instead of one image's flavour, so that one
// test binary runs both.
#include "launcher/image/host.h"

#include "launcher/flavours.h"

namespace {
const Flavour* g_flavour = &kGuiFlavour;
}

void use_flavour(const Flavour& chosen) { g_flavour = &chosen; }

const Flavour& flavour() { return *g_flavour; }
