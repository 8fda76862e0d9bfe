// Process and module operations: the process start, the launcher's own
// module, the child process.
#pragma once

#include "platform/types.h"

namespace platform {

enum : uint32_t {
    kStartfUseShowWindow = 0x00000001,
    kSwHide = 0,
    kSwShowNormal = 1,
    kSwShowDefault = 10,
    kStillActive = 259,
};

struct StartupInfo {
    uint32_t flags;
    uint16_t show_window;
};

// Restricts the libraries this process loads by bare name to the system
// folder, never the launcher's own folder, the current folder or PATH:
// SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) and
// SetSearchPathMode(safe search, permanent), each where the system has it.
// Libraries opened by full path still load.
void restrict_library_search();
// The process's full command line in the ANSI code page, whole at any
// length Windows allows (GetCommandLineW, converted); may be null.
const char* get_command_line();
// GetStartupInfoA: the start-up flags and show-window value.
void get_startup_info(StartupInfo* info);
// GetModuleHandleA(null): the main module.
ModuleHandle get_main_module();
// GetModuleFileNameA: writes the module's file path into `buffer` (at most
// capacity - 1 characters and a NUL; a longer path is cut by the system and
// the result then equals `capacity`). Gives the number of characters, 0 on
// failure.
uint32_t get_module_file_name(ModuleHandle module, char* buffer, uint32_t capacity);
// LoadLibraryA: opens a file as a module whose resources can be read; null on
// failure.
ModuleHandle load_library(const char* path);
// FreeLibrary.
int free_library(ModuleHandle module);
// ExitProcess: ends the process with `status`.
[[noreturn]] void exit_process(uint32_t status);

// CreateProcess with the application name and the (writable) command line,
// both in the ANSI code page, converted as CreateProcessA converts but for
// any length CreateProcessW takes (one too long for it gives 122, the
// conversion's ERROR_INSUFFICIENT_BUFFER); no security
// attributes, handle inheritance on, no creation flags but
// CREATE_SUSPENDED when `suspended` is non-zero (the process then runs no
// code and loads no library but the system's own first one until
// resume_thread), no environment block, no current folder and start-up
// information that sets nothing. Gives 1 and both handles, or 0 (error
// code in get_last_error).
int create_process(const char* application, char* command_line, int suspended,
                   ProcessHandle* process, ThreadHandle* thread);
// ResumeThread: lets a thread started suspended run. 0 on failure.
int resume_thread(ThreadHandle thread);
// TerminateProcess with `status`.
int terminate_process(ProcessHandle process, uint32_t status);

// A piece of work that runs on a thread of its own.
using ThreadWork = void (*)();
// CreateThread: starts `work` on a new thread with the image's stack size;
// null when the system gives no thread (the caller then does the work
// itself).
ThreadHandle start_thread(ThreadWork work);
// Waits for a thread from start_thread to end, and closes its handle.
void join_thread(ThreadHandle thread);
// CloseHandle.
int close_handle(void* handle);
// GetLastError: the error code of the last failed operation.
uint32_t get_last_error();
// GetCurrentProcessId.
uint32_t get_current_process_id();
// GetExitCodeProcess: writes the exit status (259 while running) and gives 1;
// gives 0 and leaves `status` unchanged on failure.
int get_exit_code_process(ProcessHandle process, uint32_t* status);
// 1 when the process handle is signalled (the process has ended), else 0.
int process_has_ended(ProcessHandle process);
// WaitForSingleObject without a time-out: 1 once the process has ended, 0
// when the wait failed (a handle that cannot be waited on).
int wait_for_process(ProcessHandle process);

}  // namespace platform
