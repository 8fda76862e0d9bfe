#include <windows.h>

#include "platform/process.h"

namespace platform {

// Each function is looked up, as older systems lack them:
// SetDefaultDllDirectories came with Windows 8 (and an update to 7 and
// Vista), SetSearchPathMode with Vista SP2.
void restrict_library_search() {
    HMODULE kernel = GetModuleHandleA("kernel32");
    auto set_default = reinterpret_cast<BOOL(WINAPI*)(DWORD)>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (set_default != nullptr) set_default(LOAD_LIBRARY_SEARCH_SYSTEM32);
    auto set_mode = reinterpret_cast<BOOL(WINAPI*)(DWORD)>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetSearchPathMode")));
    if (set_mode != nullptr) {
        set_mode(BASE_SEARCH_PATH_ENABLE_SAFE_SEARCHMODE | BASE_SEARCH_PATH_PERMANENT);
    }
}

const char* get_command_line() { return GetCommandLineA(); }

void get_startup_info(StartupInfo* info) {
    STARTUPINFOA startup;
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    info->flags = startup.dwFlags;
    info->show_window = startup.wShowWindow;
}

ModuleHandle get_main_module() { return GetModuleHandleA(nullptr); }

uint32_t get_module_file_name(ModuleHandle module, char* buffer, uint32_t capacity) {
    return GetModuleFileNameA(static_cast<HMODULE>(module), buffer, capacity);
}

// A full path, so no search is involved.
ModuleHandle load_library(const char* path) { return LoadLibraryExA(path, nullptr, 0); }

int free_library(ModuleHandle module) { return FreeLibrary(static_cast<HMODULE>(module)); }

void exit_process(uint32_t status) {
    ExitProcess(status);
    __builtin_unreachable();
}

int create_process(const char* application, char* command_line, ProcessHandle* process,
                   ThreadHandle* thread) {
    STARTUPINFOA startup;
    auto* bytes = reinterpret_cast<volatile char*>(&startup);
    for (unsigned i = 0; i < sizeof startup; ++i) bytes[i] = 0;
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info;
    if (!CreateProcessA(application, command_line, nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &info)) {
        return 0;
    }
    *process = info.hProcess;
    *thread = info.hThread;
    return 1;
}

int close_handle(void* handle) { return CloseHandle(handle); }

// Out of line, as are the other operations called from several places: a
// call of our own needs no base relocation, a call into the import table
// does.
__attribute__((noinline)) uint32_t get_last_error() { return GetLastError(); }

uint32_t get_current_process_id() { return GetCurrentProcessId(); }

int get_exit_code_process(ProcessHandle process, uint32_t* status) {
    DWORD code;
    if (!GetExitCodeProcess(process, &code)) return 0;
    *status = code;
    return 1;
}

int process_has_ended(ProcessHandle process) {
    return WaitForSingleObject(process, 0) == WAIT_OBJECT_0 ? 1 : 0;
}

int wait_for_process(ProcessHandle process) {
    return WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 ? 1 : 0;
}

}  // namespace platform
