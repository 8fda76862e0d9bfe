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

namespace {

// The process's command line takes at most 32,767 UTF-16 units with its NUL
// (a UNICODE_STRING's bytes), which in the ANSI code page take at most three
// bytes each. GetCommandLineA holds no more than an ANSI_STRING's 65,535
// bytes (Wine's even fewer), too few for a long line in a script of
// three-byte characters: the line is converted from GetCommandLineW
// instead, into a buffer that holds any.
char g_command_line[3 * 32767 + 1];

// CreateProcess takes a command line of 32,767 units with its NUL and an
// application name of MAX_PATH; CreateProcessA would convert the line
// within as few bytes, so the launcher converts and calls CreateProcessW.
wchar_t g_wide_command_line[32767];
wchar_t g_wide_application[MAX_PATH];

}  // namespace

// The buffer holds any command line, so the conversion cannot fail for
// want of room.
const char* get_command_line() {
    WideCharToMultiByte(CP_ACP, 0, GetCommandLineW(), -1, g_command_line, sizeof g_command_line,
                        nullptr, nullptr);
    return g_command_line;
}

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

int create_process(const char* application, char* command_line, int suspended,
                   ProcessHandle* process, ThreadHandle* thread) {
    // A text that does not convert into its buffer is too long for
    // CreateProcess; the launch never gets here with one, as it measures the
    // command line first, so the conversion's own error code stands.
    if (MultiByteToWideChar(CP_ACP, 0, application, -1, g_wide_application, MAX_PATH) == 0 ||
        MultiByteToWideChar(CP_ACP, 0, command_line, -1, g_wide_command_line, 32767) == 0) {
        return 0;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info;
    if (!CreateProcessW(g_wide_application, g_wide_command_line, nullptr, nullptr, TRUE,
                        suspended ? CREATE_SUSPENDED : 0, nullptr, nullptr, &startup, &info)) {
        return 0;
    }
    *process = info.hProcess;
    *thread = info.hThread;
    return 1;
}

int resume_thread(ThreadHandle thread) { return ResumeThread(thread) != static_cast<DWORD>(-1); }

int terminate_process(ProcessHandle process, uint32_t status) {
    return TerminateProcess(process, status);
}

namespace {

// The thread's entry calls the work it was given as its parameter.
DWORD WINAPI run_work(void* work) {
    reinterpret_cast<ThreadWork>(work)();
    return 0;
}

}  // namespace

ThreadHandle start_thread(ThreadWork work) {
    return CreateThread(nullptr, 0, run_work, reinterpret_cast<void*>(work), 0, nullptr);
}

void join_thread(ThreadHandle thread) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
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
