// The ids of the configuration entries (config/entries.def) and of the
// splash images (config/splash_scales.def), RT_BITMAP resources of the
// launcher's own file.
#pragma once

#include <stdint.h>

enum ConfigId : uint16_t {
#define CONFIG_ENTRY(id, name, kind, capacity, key, help) name = id,
#include "config/entries.def"
#undef CONFIG_ENTRY
#define SPLASH_SCALE(id, name, percent, key) name = id,
#include "config/splash_scales.def"
#undef SPLASH_SCALE
};
