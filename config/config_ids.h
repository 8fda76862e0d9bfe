// The ids of the configuration entries (config/entries.def) and of the
// splash image, an RT_BITMAP resource of the launcher's own file.
#pragma once

#include <stdint.h>

enum ConfigId : uint16_t {
#define CONFIG_ENTRY(id, name, kind, capacity, key, help) name = id,
#include "config/entries.def"
#undef CONFIG_ENTRY
    SPLASH_BITMAP = 106,
};
