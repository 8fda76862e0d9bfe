// The host tests' flavour: GUI unless a test chooses the other.
#pragma once

#include "core/flavour.h"

void use_flavour(const Flavour& chosen);
