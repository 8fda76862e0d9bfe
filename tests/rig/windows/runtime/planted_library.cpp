// A library planted where a runtime's own should be: it exports what the
// stand-in runtime's jli.dll exports, so that a program importing jli.dll
// would start with it, and when it is loaded it leaves a mark: a file at the
// path in PLANTED_MARK. The tests plant it and look for the mark.
#include <windows.h>

#include "tests/rig/windows/runtime/standin_library.h"

extern "C" {

STANDIN_EXPORT unsigned jli_library_path(char* buffer, unsigned capacity) {
    return module_path_of(reinterpret_cast<const void*>(&jli_library_path), buffer, capacity);
}

STANDIN_EXPORT unsigned jli_runtime_home(char* buffer, unsigned capacity) {
    return module_path_of(reinterpret_cast<const void*>(&jli_runtime_home), buffer, capacity);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    char mark[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("PLANTED_MARK", mark, sizeof mark);
    if (length == 0 || length >= sizeof mark) return TRUE;
    HANDLE file = CreateFileA(mark, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return TRUE;
}

}  // extern "C"
