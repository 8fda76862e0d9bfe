// The GUI and the console flavour of the launcher (core/flavour.h), each
// table in its own file of launcher/image/, so that an image links in only
// its own flavour's steps.
#pragma once

#include "core/flavour.h"

extern const Flavour kGuiFlavour;
extern const Flavour kConsoleFlavour;
