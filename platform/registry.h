// The registry, read only: below HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER, in
// the view the access flags name.
#pragma once

#include "platform/types.h"

namespace platform {

enum : uint32_t {
    kKeyQueryValue = 0x0001,
    kKeyEnumerateSubKeys = 0x0008,
    // The registry view, given on every open: the 64-bit programs' or the
    // 32-bit programs' (ignored by 32-bit Windows, which has one).
    kKeyWow64View64 = 0x0100,
    kKeyWow64View32 = 0x0200,
};

// The two roots, as Windows gives their handles.
inline KeyHandle const kLocalMachine =
    reinterpret_cast<KeyHandle>(static_cast<intptr_t>(static_cast<int32_t>(0x80000002)));
inline KeyHandle const kCurrentUser =
    reinterpret_cast<KeyHandle>(static_cast<intptr_t>(static_cast<int32_t>(0x80000001)));

// RegOpenKeyExA of `path` below `parent` (a root or an open key) with options
// 0: gives 0 and the key, or a non-zero error code.
int32_t reg_open_key(KeyHandle parent, const char* path, uint32_t access, KeyHandle* key);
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
