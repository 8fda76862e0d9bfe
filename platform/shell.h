// The shell.
#pragma once

#include "platform/types.h"

namespace platform {

// ShellExecuteA with no owner window, no parameters and no folder. Gives the
// shell's result (above 32 on success).
intptr_t shell_execute(const char* verb, const char* file, int show);

}  // namespace platform
