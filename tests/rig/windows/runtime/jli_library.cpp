// The stand-in runtime's launcher library, jli.dll. The stand-in javaw.exe
// imports it, as a real runtime's javaw.exe imports its own: without a
// jli.dll the loader can find, the stand-in does not start at all. It also
// derives the runtime home as a real one does: the parent of the folder
// that holds the running executable.
#include <windows.h>

#include "tests/rig/windows/runtime/standin_library.h"

namespace {

// Cuts `path` at its last backslash; false when it holds none.
bool cut_last_element(char* path) {
    char* last = nullptr;
    for (char* c = path; *c != '\0'; ++c) {
        if (*c == '\\') last = c;
    }
    if (last == nullptr) return false;
    *last = '\0';
    return true;
}

}  // namespace

extern "C" {

STANDIN_EXPORT unsigned jli_library_path(char* buffer, unsigned capacity) {
    return module_path_of(reinterpret_cast<const void*>(&jli_library_path), buffer, capacity);
}

STANDIN_EXPORT unsigned jli_runtime_home(char* buffer, unsigned capacity) {
    const DWORD length = GetModuleFileNameA(nullptr, buffer, capacity);
    if (length == 0 || length >= capacity) return 0;
    if (!cut_last_element(buffer) || !cut_last_element(buffer)) return 0;
    return lstrlenA(buffer);
}

}  // extern "C"
