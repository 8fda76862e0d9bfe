// Reading configuration entries: RT_RCDATA resources of the launcher's own
// file, language 0x0400, each a value followed by one NUL.
#pragma once

#include <stdint.h>

#include "platform/types.h"

// How a read went. An entry is read whole or not at all: one whose value
// does not fit its destination is `too_long`, one with no NUL within its
// stored bytes counts as missing.
enum class ConfigRead {
    found,
    missing,
    too_long,
};

// Copies entry `id` of `module` (null: the main module) with its NUL into
// `destination` of `capacity` bytes. On anything but `found` the destination
// is left exactly as it was. Only the low 16 bits of `id` are used.
ConfigRead read_config_entry(platform::ModuleHandle module, int32_t id, char* destination,
                             uint32_t capacity);

// 1 when the entry was copied into the destination; 0 when it is missing or
// does not fit, the destination then untouched.
int32_t load_config_string(platform::ModuleHandle module, int32_t id, char* destination,
                           uint32_t capacity);

template <uint32_t N>
int32_t load_config_string(platform::ModuleHandle module, int32_t id, char (&destination)[N]) {
    return load_config_string(module, id, destination, N);
}

// load_config_string from the launcher's own configuration, the module in
// `config_module` of the launch state.
int32_t load_entry(int32_t id, char* destination, uint32_t capacity);
template <uint32_t N>
int32_t load_entry(int32_t id, char (&destination)[N]) {
    return load_entry(id, destination, N);
}

// 1 when entry `id` reads "true" with any letter case, else 0 (also when it
// is missing or longer than the 9 characters a flag can hold).
int32_t load_config_flag(platform::ModuleHandle module, int32_t id);
