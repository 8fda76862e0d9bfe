// The GUI flavour: javaw.exe, failures in message boxes, the download page
// opened, the splash and the wait loop.
#include "core/messages.h"
#include "core/show_error.h"
#include "launcher/flavours.h"
#include "runtime/download_page.h"
#include "runtime/java_runtime.h"
#include "splash/splash.h"

extern const Flavour kGuiFlavour = {
    .name = "gui",
    .runtime_exe = kRuntimeExe,
    .bundled_runtime_missing = kGuiBundledRuntimeMissing,
    .installed_runtime_exe_missing = kGuiInstalledRuntimeExeMissing,
    .report = report_in_message_box,
    .runtime_not_found = report_missing_runtime_opening_page,
    .before_start = show_splash,
    .after_start = run_wait_loop,
    .before_restart = wait_again,
    .serve = nullptr,
};
