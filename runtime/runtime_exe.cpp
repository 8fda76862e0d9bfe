#include "core/text.h"
#include "platform/files.h"
#include "runtime/java_runtime.h"
#include "runtime/runtime_selection.h"

int append_runtime_exe(char* path) { return text::append(path, kPathCapacity, kRuntimeExe); }

int runtime_exe_exists(const char* home) {
    if (home[0] == '\0') return 0;
    char exe[kPathCapacity];
    if (!text::copy(exe, home) || !append_runtime_exe(exe)) return 0;
    return platform::file_status_query(exe, &g_state.runtime_exe_status);
}
