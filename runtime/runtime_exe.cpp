#include "runtime/runtime_exe.h"

#include "core/flavour.h"
#include "core/launch_state.h"
#include "core/path.h"
#include "core/text.h"
#include "platform/files.h"
#include "runtime/java_runtime.h"

int join_path(char* path, const char* folder, const char* name) {
    return path::copy_within(path, folder) && path::append_within(path, "\\") &&
           path::append_within(path, name) && path::fits(path);
}

int append_runtime_exe(char* path) { return path::append(path, flavour().runtime_exe); }

int runtime_exe_exists(const char* home) {
    if (home[0] == '\0') return 0;
    char* exe = g_state.runtime_exe_path;
    if (!path::copy_within(exe, home) || !append_runtime_exe(exe)) return 0;
    return platform::file_status_query(exe, &g_state.runtime_exe_status);
}
