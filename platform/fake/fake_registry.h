// The fake registry area: keys, each with its subkeys in the order they were
// added and its values as bytes.
//
// A key's path names its root and view by a prefix: none for
// HKEY_LOCAL_MACHINE as 32-bit programs see it (the 32-bit view, and what a
// 32-bit program opens naming no view), kMachine64 for its 64-bit view,
// kCurrentUser for HKEY_CURRENT_USER, whose software keys both views share.
// A key opened below an open key must name the parent's view again, or the
// open fails (so a missing view flag shows).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/fake/fake_world.h"

namespace fake {

inline constexpr char kMachine64[] = "HKLM64\\";
inline constexpr char kCurrentUser[] = "HKCU\\";

struct RegValue {
    uint32_t type = 1;  // REG_SZ
    std::vector<uint8_t> bytes;
};

struct RegKey {
    std::vector<std::string> subkeys;  // names, in enumeration order
    std::map<std::string, RegValue, CaseLess> values;
    // Non-zero: opening this key fails with this code (e.g. 5).
    int32_t open_error = 0;
    // Enumeration at this index fails with this code (not 259).
    std::map<uint32_t, int32_t> enum_errors;
};

struct OpenKey {
    std::string path;
    uint32_t access;
};

struct RegistryWorld {
    std::map<std::string, RegKey, CaseLess> keys;  // by path, prefix and all
    std::map<void*, OpenKey> open_keys;            // keys opened and not closed
    uint32_t opened_count = 0;

    // Adds a key and every missing parent; a new subkey goes last in its
    // parent's order.
    RegKey& add_key(const std::string& path);
    // A string value: the text and one NUL.
    void set_string(const std::string& key, const std::string& name, const std::string& value);
    // A value's bytes exactly as given (no NUL added).
    void set_bytes(const std::string& key, const std::string& name,
                   const std::vector<uint8_t>& bytes, uint32_t type = 1);
};

RegistryWorld& registry();

}  // namespace fake
