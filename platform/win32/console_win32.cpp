/*
 * Writes bytes to standard error and passes console control events through ctrl_bridge to the one
 * handler held in g_ctrl_handler; registering a second handler replaces the first.
 */
#include <windows.h>

#include "platform/console.h"

namespace platform {

static ConsoleCtrlHandler g_ctrl_handler;

static BOOL WINAPI ctrl_bridge(DWORD event) { return g_ctrl_handler(event); }

int write_standard_error(const char* bytes, uint32_t count) {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return 0;
    DWORD written = 0;
    return WriteFile(error, bytes, count, &written, nullptr) && written == count;
}

int add_console_ctrl_handler(ConsoleCtrlHandler handler) {
    // Stored before registration, because the system may run ctrl_bridge on another thread at
    // once.
    g_ctrl_handler = handler;
    return SetConsoleCtrlHandler(ctrl_bridge, TRUE);
}

}  // namespace platform
