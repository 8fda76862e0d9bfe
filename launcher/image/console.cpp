// The console flavour: java.exe, failures as one line on standard error,
// the download page named, no splash, and always a wait for the child.
#include "core/messages.h"
#include "core/show_error.h"
#include "launcher/console_service.h"
#include "launcher/flavours.h"
#include "runtime/download_page.h"
#include "runtime/java_runtime.h"
#include "splash/console_wait.h"

extern const Flavour kConsoleFlavour = {
    .name = "console",
    .runtime_exe = kConsoleRuntimeExe,
    .bundled_runtime_missing = kConsoleBundledRuntimeMissing,
    .installed_runtime_exe_missing = kConsoleInstalledRuntimeExeMissing,
    .report = write_error_line,
    .runtime_not_found = report_missing_runtime_naming_page,
    .before_start = leave_console_events_to_child,
    .after_start = wait_for_child_exit,
    .before_restart = wait_again_in_console,
    .serve = serve_service,
};
