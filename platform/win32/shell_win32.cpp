#include <windows.h>

#include <shellapi.h>

#include "platform/shell.h"
#include "platform/win32/lazy_imports.h"

namespace platform {

// shell32 is loaded only here, when the page is opened. A failure to load it
// gives 0, as ShellExecuteA does when the system is out of resources.
intptr_t shell_execute(const char* verb, const char* file, int show) {
    auto call = LAZY(ShellExecuteA);
    if (!call) return 0;
    return reinterpret_cast<intptr_t>(call(nullptr, verb, file, nullptr, nullptr, show));
}

}  // namespace platform
