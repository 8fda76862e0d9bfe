#include "runtime/runtime_selection.h"

#include "config/config.h"
#include "core/decision_log.h"
#include "core/flavour.h"
#include "core/launch_state.h"
#include "core/messages.h"
#include "core/show_error.h"
#include "core/text.h"
#include "runtime/installed_runtime.h"
#include "runtime/java_runtime.h"
#include "runtime/runtime_exe.h"
#include "runtime/runtime_search.h"

namespace {

// A relative runtime folder names a folder beside the launcher: it is made
// absolute against the launcher's own folder, so that a runtime in whatever
// folder is current never runs. A folder too long for a path's buffer is
// left empty: no configured runtime; one too long to take "\bin\javaw.exe"
// within a path's units is found missing by the test that appends it.
void resolve_runtime_dir() {
    char* home = g_state.runtime_home;
    if (home[0] == '\0' || text::is_absolute_path(home)) return;
    char resolved[kPathCapacity];
    resolved[0] = '\0';
    // The launcher's folder with its closing backslash, then the folder.
    const int fits = g_state.last_backslash >= 0 &&
                     text::append_bytes(resolved, sizeof resolved, g_state.launcher_path,
                                        static_cast<uint32_t>(g_state.last_backslash) + 1) &&
                     text::append(resolved, home);
    text::copy(g_state.runtime_home, fits ? resolved : "");
}

void report_not_found() {
    char message[kMessageCapacity];
    text::copy(message, kCannotFindJavaMessage);
    text::append(message, g_state.min_version);
    if (g_state.max_version[0] != '\0') {
        text::append(message, kVersionRangeJoin);
        text::append(message, g_state.max_version);
    }
    flavour().runtime_not_found(message);
}

}  // namespace

int select_runtime() {
    load_entry(CFG_RUNTIME_DIR, g_state.runtime_home);
    resolve_runtime_dir();
    const int bundled = runtime_exe_exists(g_state.runtime_home);
    log_line("candidate bundled ",
             bundled ? g_state.runtime_home : "runtime: none, or no runtime executable");
    if (bundled) return 1;

    // With a list of sources the lower bound is optional; without one, the
    // registry keys of old are read as ever and the bound is required.
    char sources[kTitleCapacity];
    const int listed = load_entry(CFG_RUNTIME_SEARCH, sources);
    const int has_minimum = load_entry(CFG_MIN_VERSION, g_state.min_version);
    load_entry(CFG_MAX_VERSION, g_state.max_version);
    if (!has_minimum && !listed) {
        show_error(flavour().bundled_runtime_missing);
        return 0;
    }
    if (!(listed ? find_listed_runtime(sources) : find_installed_runtime())) {
        report_not_found();
        return 0;
    }
    if (!runtime_exe_exists(g_state.runtime_home)) {
        show_error(flavour().installed_runtime_exe_missing);
        return 0;
    }
    return 1;
}
