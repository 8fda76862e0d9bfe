// The console: the standard error stream and console control events.
#pragma once

#include "platform/types.h"

namespace platform {

enum : uint32_t {
    kCtrlCEvent = 0,
    kCtrlBreakEvent = 1,
};

// A console control handler in the logic's own calling convention: 1 when
// it has handled the event (the process goes on), 0 to pass it on.
using ConsoleCtrlHandler = int (*)(uint32_t event);

// GetStdHandle(STD_ERROR_HANDLE) and WriteFile of `count` bytes: 1 when all
// of them were written; 0 when there is no standard error or the write
// failed.
int write_standard_error(const char* bytes, uint32_t count);
// SetConsoleCtrlHandler adding `handler`, which the system calls on a
// thread of its own when a control event reaches the process's console
// group. A handler added so is not inherited by child processes (unlike
// the "ignore Ctrl+C" flag that a null handler sets). 0 on failure.
int add_console_ctrl_handler(ConsoleCtrlHandler handler);

}  // namespace platform
