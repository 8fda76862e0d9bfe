#include <windows.h>

#include "platform/registry.h"

namespace platform {

int32_t reg_open_local_machine_key(const char* path, uint32_t access, KeyHandle* key) {
    HKEY opened;
    LONG result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, access, &opened);
    if (result == ERROR_SUCCESS) *key = opened;
    return result;
}

int32_t reg_enum_key(KeyHandle key, uint32_t index, char* name, uint32_t* length) {
    DWORD size = *length;
    LONG result = RegEnumKeyExA(static_cast<HKEY>(key), index, name, &size, nullptr, nullptr,
                                nullptr, nullptr);
    *length = size;
    return result;
}

int32_t reg_query_value(KeyHandle key, const char* name, uint32_t* type, uint8_t* data,
                        uint32_t* size) {
    DWORD value_type = 0;
    DWORD value_size = *size;
    LONG result =
        RegQueryValueExA(static_cast<HKEY>(key), name, nullptr, &value_type, data, &value_size);
    *type = value_type;
    *size = value_size;
    return result;
}

int32_t reg_close_key(KeyHandle key) { return RegCloseKey(static_cast<HKEY>(key)); }

}  // namespace platform
