#include <windows.h>

#include "platform/process.h"

namespace platform {

const char* get_command_line() { return GetCommandLineA(); }

void exit_process(uint32_t status) {
    ExitProcess(status);
    __builtin_unreachable();
}

}  // namespace platform
