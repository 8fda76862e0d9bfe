#include "runtime/installed_runtime.h"

#include "core/decision_log.h"
#include "core/launch_state.h"
#include "core/path.h"
#include "core/text.h"
#include "platform/code_page.h"
#include "platform/registry.h"
#include "runtime/java_runtime.h"
#include "runtime/runtime_exe.h"

namespace {

int in_version_window(const char* name) {
    if (text::compare(name, g_state.min_version) < 0) return 0;
    if (g_state.max_version[0] != '\0' && text::compare(name, g_state.max_version) > 0) return 0;
    return text::compare(name, g_state.best_version) > 0;
}

// Takes into `best_version` and `runtime_kind` every subkey name of `path`
// inside the version window that is greater than the best so far. A name of
// 128 characters or more is never taken.
void scan_key(const char* path, RuntimeKind kind) {
    const platform::KeyHandle key = open_registry_key(
        platform::kLocalMachine, path, platform::kKeyQueryValue | platform::kKeyEnumerateSubKeys);
    if (key == nullptr) return;
    char name[kRegistryTextCapacity];
    for (uint32_t index = 0; read_subkey_name(key, index, name); ++index) {
        const int taken = in_version_window(name) && text::copy(g_state.best_version, name);
        if (taken) g_state.runtime_kind = kind;
        log_text("candidate legacy ");
        log_text(path);
        log_text("\\");
        log_line(name, taken ? ": the greatest so far" : ": refused, outside the window or not greater");
    }
    platform::reg_close_key(key);
}

// Reads "JavaHome" of the open version key into `home`, with "\jre" for a
// development kit: 1, or 0 when it is missing, unreadable, holds no NUL or
// would not leave room for "\bin\javaw.exe".
int read_java_home(platform::KeyHandle key, char* home) {
    char value[kRegistryTextCapacity];
    const uint32_t size = read_registry_value(key, kJavaHomeValue, value);
    // A NUL within the bytes read, or no text.
    for (uint32_t at = 0;; ++at) {
        if (at >= size || at >= sizeof value) return 0;
        if (value[at] == '\0') break;
    }

    if (g_state.runtime_kind == RUNTIME_JDK && !text::append(value, kJdkRuntimeFolder)) return 0;
    return platform::utf16_length(value) <= kMaxRuntimeDirUnits && path::copy_within(home, value);
}

}  // namespace

platform::KeyHandle open_registry_key(platform::KeyHandle parent, const char* path,
                                      uint32_t access) {
    platform::KeyHandle key = nullptr;
    return platform::reg_open_key(parent, path, access, &key) == 0 ? key : nullptr;
}

uint32_t read_registry_value(platform::KeyHandle key, const char* name, char* value) {
    uint32_t type = 0;
    uint32_t size = kRegistryTextCapacity;
    const int32_t error =
        platform::reg_query_value(key, name, &type, reinterpret_cast<uint8_t*>(value), &size);
    return error == 0 ? size : 0;
}

int read_subkey_name(platform::KeyHandle key, uint32_t index, char* name) {
    uint32_t length = kRegistryTextCapacity;
    if (platform::reg_enum_key(key, index, name, &length) != 0) return 0;
    name[length < kRegistryTextCapacity ? length : kRegistryTextCapacity - 1] = '\0';
    return 1;
}

int find_installed_runtime() {
    scan_key(kJreKey, RUNTIME_JRE);
    scan_key(kJdkKey, RUNTIME_JDK);
    if (g_state.runtime_kind == RUNTIME_NONE) return 0;

    // The key's path and a version name of at most 127 characters always fit.
    char path[kPathCapacity];
    static_assert(sizeof kJreKey + kVersionCapacity <= sizeof path);
    static_assert(sizeof kJdkKey + kVersionCapacity <= sizeof path);
    if (!join_path(path, g_state.runtime_kind == RUNTIME_JRE ? kJreKey : kJdkKey,
                   g_state.best_version)) {
        return 0;
    }
    const platform::KeyHandle key =
        open_registry_key(platform::kLocalMachine, path, platform::kKeyQueryValue);
    if (key == nullptr) return 0;
    const int found = read_java_home(key, g_state.runtime_home);
    platform::reg_close_key(key);
    log_line("legacy home: ", found ? g_state.runtime_home : "none that can be used");
    return found;
}
