#include <windows.h>
#include <shellapi.h>

#include "platform/shell.h"

namespace platform {

intptr_t shell_execute(const char* verb, const char* file, int show) {
    return reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, verb, file, nullptr, nullptr, show));
}

}  // namespace platform
