// The registry keys of old: the greatest version name below the runtime
// and development kit keys of HKEY_LOCAL_MACHINE, compared as text; and the
// registry readers that the listed search shares.
#pragma once

#include <stdint.h>

#include "platform/types.h"

// The name of the subkey of `key` at `index`, with its NUL, into `name` of
// kRegistryTextCapacity bytes: 1, or 0 after the last subkey or on an error.
int read_subkey_name(platform::KeyHandle key, uint32_t index, char* name);

// The key `path` below `parent` opened with `access`, or null when it cannot
// be opened.
platform::KeyHandle open_registry_key(platform::KeyHandle parent, const char* path,
                                      uint32_t access);

// The value `name` of `key` into `value` of kRegistryTextCapacity bytes: the
// bytes written (the NUL among them only when the value holds one), or 0 when
// it is missing, longer or cannot be read.
uint32_t read_registry_value(platform::KeyHandle key, const char* name, char* value);

// The registry search. On success writes the best version's home folder
// (with "\jre" for a development kit) into `runtime_home` and gives 1.
// A home that would not fit with "\bin\javaw.exe", or a "JavaHome" without a
// NUL within its bytes, counts as not found. Every key opened is closed.
int find_installed_runtime();
