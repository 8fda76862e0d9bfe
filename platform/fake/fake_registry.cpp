// The fake registry operations (platform/registry.h).
#include "platform/fake/fake_registry.h"

#include <cstring>

#include "platform/registry.h"
#include "platform/types.h"

namespace fake {

namespace {

// Holds a registry in memory and answers the platform's registry calls from it. Tests fill it
// through set_string and set_bytes, which create missing keys by way of add_key. reg_open_key
// turns a root or an open parent plus a path into one full path and stores it with the access
// rights under a new handle. Enumeration and queries go from that handle back to the path and then
// to the key, until reg_close_key drops the handle. Errors are returned as the result, not through
// the last error.
RegistryWorld& world() {
    static RegistryWorld instance;
    return instance;
}

constexpr int32_t kErrorFileNotFound = 2;
constexpr int32_t kErrorAccessDenied = 5;
constexpr int32_t kErrorInvalidHandle = 6;
constexpr int32_t kErrorMoreData = 234;
constexpr int32_t kErrorNoMoreItems = 259;

std::string key_text(void* key) { return hex(reinterpret_cast<uintptr_t>(key)); }

}  // namespace

RegistryWorld& registry() { return world(); }

// Open handles go together with the keys, and opened_count starts again from 0.
void reset_registry() { world() = RegistryWorld{}; }

RegKey& RegistryWorld::add_key(const std::string& path) {
    auto found = keys.find(path);
    // Returning early keeps a key listed once in its parent. The match ignores case, so the
    // spelling first added stays.
    if (found != keys.end()) return found->second;
    size_t split = path.find_last_of('\\');
    if (split != std::string::npos) {
        // Adds parents first, by recursion: for "Software\Demo" in an empty registry, "Software"
        // is created, "Demo" is appended to its subkeys, and then the key itself is made.
        // References into a std::map survive later inserts, so the one returned stays usable.
        RegKey& parent = add_key(path.substr(0, split));
        parent.subkeys.push_back(path.substr(split + 1));
    }
    return keys[path];
}

void RegistryWorld::set_string(const std::string& key, const std::string& name,
                               const std::string& value) {
    std::vector<uint8_t> bytes(value.begin(), value.end());
    // The NUL counts towards the value's size: "1.8" is stored as 4 bytes.
    bytes.push_back(0);
    set_bytes(key, name, bytes, 1);
}

void RegistryWorld::set_bytes(const std::string& key, const std::string& name,
                              const std::vector<uint8_t>& bytes, uint32_t type) {
    add_key(key).values[name] = RegValue{type, bytes};
}

}  // namespace fake

namespace platform {

int32_t reg_open_key(KeyHandle parent, const char* path, uint32_t access, KeyHandle* key) {
    const std::string given = path == nullptr ? "" : path;
    // The path in the fake's own form: a root's prefix (none for
    // HKEY_LOCAL_MACHINE as 32-bit programs see it), or the parent key's
    // path, then the path given.
    std::string full;
    const uint32_t view = access & (kKeyWow64View64 | kKeyWow64View32);
    bool known_parent = true;
    if (parent == kLocalMachine) {
        full = view == kKeyWow64View64 ? fake::kMachine64 : "";
    } else if (parent == kCurrentUser) {
        full = fake::kCurrentUser;
    } else {
        auto open = fake::registry().open_keys.find(parent);
        // An unknown parent is only noted here, so that the call is still recorded before it
        // fails.
        known_parent = open != fake::registry().open_keys.end();
        if (known_parent) full = open->second.path + "\\";
        // A key below an open key is in the parent's view only when the
        // same view is named again.
        if (known_parent && (open->second.access & (kKeyWow64View64 | kKeyWow64View32)) != view) {
            known_parent = false;
        }
    }
    full += given;
    if (fake::enter("reg_open_key", full + " " + fake::hex(access))) {
        return static_cast<int32_t>(fake::injected_error());
    }
    if (!known_parent) return fake::kErrorInvalidHandle;
    auto found = fake::registry().keys.find(full);
    if (found == fake::registry().keys.end()) return fake::kErrorFileNotFound;
    // Applies only to a key that exists; a missing one has already given 2.
    if (found->second.open_error != 0) return found->second.open_error;
    void* handle = fake::new_handle();
    // The access is kept because enumeration and queries check it later, not the open itself.
    fake::registry().open_keys[handle] = {full, access};
    // Counts successful opens and is not lowered by a close; open_keys shows what is still open.
    ++fake::registry().opened_count;
    *key = handle;
    return 0;
}

int32_t reg_enum_key(KeyHandle key, uint32_t index, char* name, uint32_t* length) {
    if (fake::enter("reg_enum_key", fake::key_text(key) + " " + std::to_string(index) + " " +
                                        std::to_string(*length))) {
        return static_cast<int32_t>(fake::injected_error());
    }
    auto open = fake::registry().open_keys.find(key);
    if (open == fake::registry().open_keys.end()) return fake::kErrorInvalidHandle;
    if ((open->second.access & kKeyEnumerateSubKeys) == 0) return fake::kErrorAccessDenied;
    const fake::RegKey& data = fake::registry().keys[open->second.path];
    // Looked up before the range check, so an error can also be planted at the end: with two
    // subkeys, an entry for index 2 replaces the usual 259.
    auto error = data.enum_errors.find(index);
    if (error != data.enum_errors.end()) return error->second;
    if (index >= data.subkeys.size()) return fake::kErrorNoMoreItems;
    const std::string& subkey = data.subkeys[index];
    // The capacity counts the NUL; the length given back does not.
    if (subkey.size() + 1 > *length) return fake::kErrorMoreData;
    // "Demo" needs a *length of at least 5 and gives back 4. A caller that loops must therefore
    // set *length to its capacity again before the next call.
    std::memcpy(name, subkey.c_str(), subkey.size() + 1);
    *length = static_cast<uint32_t>(subkey.size());
    return 0;
}

int32_t reg_query_value(KeyHandle key, const char* name, uint32_t* type, uint8_t* data,
                        uint32_t* size) {
    const std::string value_name = name == nullptr ? "" : name;
    const bool fail = fake::enter(
        "reg_query_value", fake::key_text(key) + " " + value_name + " " + std::to_string(*size));
    const bool cut = fail && fake::injected_cut();
    // A cut is no failure: it goes on through the normal checks and only changes the bytes handed
    // out.
    if (fail && !cut) return static_cast<int32_t>(fake::injected_error());
    auto open = fake::registry().open_keys.find(key);
    if (open == fake::registry().open_keys.end()) return fake::kErrorInvalidHandle;
    if ((open->second.access & kKeyQueryValue) == 0) return fake::kErrorAccessDenied;
    const fake::RegKey& data_key = fake::registry().keys[open->second.path];
    auto found = data_key.values.find(value_name);
    if (found == data_key.values.end()) return fake::kErrorFileNotFound;
    // A copy, so dropping the NUL for a cut leaves the stored value whole for the next query.
    fake::RegValue value = found->second;
    // Cut: the value was stored without its NUL.
    if (cut && !value.bytes.empty() && value.bytes.back() == 0) value.bytes.pop_back();
    *type = value.type;
    // When the buffer is too small, the type and the needed size are given but no data. "1.8" with
    // its NUL and a *size of 3 gives 234 and sets *size to 4; cut to 3 bytes, it fits.
    if (value.bytes.size() > *size) {
        *size = static_cast<uint32_t>(value.bytes.size());
        return fake::kErrorMoreData;
    }
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (!value.bytes.empty()) std::memcpy(data, value.bytes.data(), value.bytes.size());
    *size = static_cast<uint32_t>(value.bytes.size());
    return 0;
}

int32_t reg_close_key(KeyHandle key) {
    if (fake::enter("reg_close_key", fake::key_text(key))) {
        return static_cast<int32_t>(fake::injected_error());
    }
    // A second close of the same handle gives 6. After an injected fault the key remains open.
    return fake::registry().open_keys.erase(key) == 1 ? 0 : fake::kErrorInvalidHandle;
}

}  // namespace platform
