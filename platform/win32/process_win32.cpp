#include <windows.h>

#include "platform/process.h"

namespace platform {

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

ModuleHandle load_library(const char* path) { return LoadLibraryA(path); }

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

uint32_t get_last_error() { return GetLastError(); }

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
