/*
 * Reads the registry through advapi32 functions looked up on each call, and hands back the
 * system's own error codes, with 0 for success. A key from reg_open_key serves the enumeration and
 * value calls and must end in reg_close_key.
 */
#include <windows.h>

#include "platform/registry.h"
#include "platform/win32/lazy_imports.h"

namespace platform {

// advapi32 is loaded when the registry is first read; when it cannot be, every
// call fails as a missing key does.

int32_t reg_open_key(KeyHandle parent, const char* path, uint32_t access, KeyHandle* key) {
    HKEY opened;
    auto call = LAZY(RegOpenKeyExA);
    if (!call) return ERROR_FILE_NOT_FOUND;
    LONG result = call(static_cast<HKEY>(parent), path, 0, access, &opened);
    // On failure the caller's key keeps its value.
    if (result == ERROR_SUCCESS) *key = opened;
    return result;
}

int32_t reg_enum_key(KeyHandle key, uint32_t index, char* name, uint32_t* length) {
    DWORD size = *length;
    auto call = LAZY(RegEnumKeyExA);
    // The code that ends an enumeration, so a loop over subkeys stops at once.
    if (!call) return ERROR_NO_MORE_ITEMS;
    LONG result =
        call(static_cast<HKEY>(key), index, name, &size, nullptr, nullptr, nullptr, nullptr);
    *length = size;
    return result;
}

int32_t reg_query_value(KeyHandle key, const char* name, uint32_t* type, uint8_t* data,
                        uint32_t* size) {
    DWORD value_type = 0;
    // Holds the buffer's capacity going in and the value's size in bytes coming out.
    DWORD value_size = *size;
    auto call = LAZY(RegQueryValueExA);
    if (!call) return ERROR_FILE_NOT_FOUND;
    LONG result = call(static_cast<HKEY>(key), name, nullptr, &value_type, data, &value_size);
    *type = value_type;
    *size = value_size;
    return result;
}

int32_t reg_close_key(KeyHandle key) {
    auto call = LAZY(RegCloseKey);
    return call ? call(static_cast<HKEY>(key)) : 0;
}

}  // namespace platform
