// A second library of the stand-in runtime's bin folder, java.dll, which the
// stand-in loads after its start by bare name, as a runtime loads its
// libraries while it runs. It tells the file it was loaded from.
#include <windows.h>

#include "tests/win/runtime/standin_library.h"

namespace {
HMODULE g_self;
}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_self = instance;
    return TRUE;
}

STANDIN_EXPORT unsigned java_library_path(char* buffer, unsigned capacity) {
    return GetModuleFileNameA(g_self, buffer, capacity);
}

}  // extern "C"
