// What the stand-in runtime's libraries export: each function writes a path
// into `buffer` of `capacity` bytes and gives its length, 0 on failure.
#pragma once

#include <windows.h>

#ifdef STANDIN_BUILDING_LIBRARY
#define STANDIN_EXPORT __declspec(dllexport)
#else
#define STANDIN_EXPORT __declspec(dllimport)
#endif

extern "C" {
// jli.dll: the file it was loaded from.
STANDIN_EXPORT unsigned jli_library_path(char* buffer, unsigned capacity);
// jli.dll: the runtime home, the parent of the running executable's folder.
STANDIN_EXPORT unsigned jli_runtime_home(char* buffer, unsigned capacity);
}

// java.dll, looked up by name after LoadLibraryA("java.dll").
using JavaLibraryPath = unsigned (*)(char* buffer, unsigned capacity);
#define STANDIN_JAVA_LIBRARY_PATH "java_library_path"

// The file of the module that holds `address`: for a library, the file it
// was loaded from.
inline unsigned module_path_of(const void* address, char* buffer, unsigned capacity) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<const char*>(address), &module)) {
        return 0;
    }
    return GetModuleFileNameA(module, buffer, capacity);
}
