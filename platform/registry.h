// The registry, read only, below HKEY_LOCAL_MACHINE.
#pragma once

#include "platform/types.h"

namespace platform {

enum : uint32_t {
    kKeyQueryValue = 0x0001,
    kKeyEnumerateSubKeys = 0x0008,
};

// RegOpenKeyExA below HKEY_LOCAL_MACHINE with options 0: gives 0 and the key,
// or a non-zero error code.
int32_t reg_open_local_machine_key(const char* path, uint32_t access, KeyHandle* key);
// RegEnumKeyExA: the name of the subkey at `index` (`length` in: the buffer's
// capacity in characters, out: the name's length); 0, kErrorNoMoreItems after
// the last, or another error code.
int32_t reg_enum_key(KeyHandle key, uint32_t index, char* name, uint32_t* length);
// RegQueryValueExA: the value's bytes and type (`size` in: the buffer's
// capacity, out: the bytes written); 0 or an error code (kErrorMoreData when
// the value is longer than the buffer).
int32_t reg_query_value(KeyHandle key, const char* name, uint32_t* type, uint8_t* data,
                        uint32_t* size);
// RegCloseKey.
int32_t reg_close_key(KeyHandle key);

}  // namespace platform
