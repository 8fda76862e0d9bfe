#include <windows.h>

#include "platform/instance.h"
#include "platform/win32/lazy_imports.h"

namespace platform {

MutexHandle create_named_mutex(const char* name, int* existed) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
    *existed = mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
    return mutex;
}

int duplicate_handle_into(ProcessHandle process, void* handle) {
    HANDLE copy;
    return DuplicateHandle(GetCurrentProcess(), handle, process, &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS);
}

uint32_t get_process_id(ProcessHandle process) { return GetProcessId(process); }

int get_session_id(uint32_t* session) {
    DWORD id;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &id)) return 0;
    *session = id;
    return 1;
}

int allow_set_foreground_window(uint32_t process_id) {
    auto allow = LAZY(AllowSetForegroundWindow);
    return allow != nullptr && allow(process_id);
}

void sleep(uint32_t milliseconds) { Sleep(milliseconds); }

uint32_t get_tick_count() { return GetTickCount(); }

}  // namespace platform
