// The fake shell operation (platform/shell.h).
#include "platform/fake/fake_shell.h"

#include "platform/shell.h"

namespace fake {

ShellWorld& shell() {
    static ShellWorld instance;
    return instance;
}

void reset_shell() { shell() = ShellWorld{}; }

}  // namespace fake

namespace platform {

intptr_t shell_execute(const char* verb, const char* file, int show) {
    // std::string cannot be built from a null pointer, so null is recorded as the text "(null)".
    const std::string v = verb == nullptr ? "(null)" : verb;
    const std::string f = file == nullptr ? "(null)" : file;
    const bool fail = fake::enter("shell_execute", v + " " + f + " " + std::to_string(show));
    // Recorded before the fault is acted on, so a test also sees the attempts that failed.
    fake::shell().executed.push_back({v, f, show});
    if (fail) return 2;  // SE_ERR_FNF
    return fake::shell().result;
}

}  // namespace platform
