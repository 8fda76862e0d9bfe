#include "launcher/launch_sequence.h"

#include "config/config.h"
#include "core/decision_log.h"
#include "core/error_text.h"
#include "core/flavour.h"
#include "core/launch_state.h"
#include "core/messages.h"
#include "core/show_error.h"
#include "core/text.h"
#include "launcher/launcher_path.h"
#include "launcher/options_file.h"
#include "launcher/restart.h"
#include "launcher/runtime_args.h"
#include "launcher/single_instance.h"
#include "launcher/start_application.h"
#include "platform/code_page.h"
#include "launcher/working_dir.h"
#include "platform/process.h"
#include "runtime/private_copy.h"
#include "runtime/runtime_selection.h"
#include "splash/splash.h"

namespace {

// Opens the launcher's own file as a module. The system gives a file name
// without a dot the extension ".dll"; a trailing dot keeps the name as it is.
platform::ModuleHandle open_config_module() {
    char path[kPathCapacity + 1];
    text::copy(path, g_state.launcher_path);
    if (!text::file_name_has_dot(path)) text::append(path, ".");
    return platform::load_library(path);
}

// The child's command line, the runtime executable in quotes, a blank and
// the runtime arguments, within what CreateProcess takes, counted in UTF-16
// units as it counts them.
int command_line_fits(const LaunchState& state) {
    return platform::utf16_length(state.runtime_exe_path) + 3 +
               platform::utf16_length(state.runtime_args) <=
           kMaxCommandLineUnits;
}

// The start on a private copy whose proof ran beside it: the child starts
// suspended, and runs once the copy is proven. On a copy that is not, it
// never runs: it is ended, and the application starts from the copy made
// again, or from the runtime's own executable.
platform::ProcessHandle start_on_awaited_copy() {
    platform::ThreadHandle thread = nullptr;
    platform::ProcessHandle child = start_application(&thread);
    const int proven = await_private_copy();
    if (child != platform::kInvalidHandle) {
        const int running = proven && platform::resume_thread(thread);
        platform::close_handle(thread);
        if (running) return child;
        // Its file is let go once it has ended.
        platform::terminate_process(child, 1);
        platform::wait_for_process(child);
        platform::close_handle(child);
    } else if (proven) {
        return child;
    }
    if (!proven) remake_private_copy();
    return start_application();
}

// Starts the application with the prepared command line: 1; or 0 after the
// start failure's message. A restart starts it here too.
int start_child() {
    LaunchState& state = launch_state();
    state.child_process =
        private_copy_awaited() ? start_on_awaited_copy() : start_application();
    release_private_copy_guard();
    if (state.child_process == platform::kInvalidHandle) {
        log_line_number("start failed: system error ", state.start_error);
        // The report stops the splash timer first (no tick may run inside the
        // message: it would poll the launcher's own process and could close
        // the box by itself).
        show_error_with(kStartFailedMessage, error_text(state.start_error));
        return 0;
    }
    // Each start's application holds the single instance's identity.
    keep_instance_identity(state.child_process);
    log_line("started", "");
    return 1;
}

}  // namespace

int open_own_file() {
    LaunchState& state = launch_state();
    state.last_backslash = get_launcher_path(state.launcher_path);
    open_decision_log();
    log_text("launcher: ");
    log_text(flavour().name);
    log_line(" ", state.launcher_path);
    if (state.last_backslash < 0) {
        show_error(kNoLauncherPathMessage);
        return 0;
    }
    state.config_module = open_config_module();
    if (state.config_module == nullptr) {
        show_error_with(kCannotFindFileMessage, state.launcher_path);
        return 0;
    }
    load_config_string(state.config_module, CFG_MESSAGE_TITLE, state.message_title);
    return 1;
}

int prepare_runtime(const char* command_tail) {
    LaunchState& state = launch_state();
    state.expand_variables = load_config_flag(state.config_module, CFG_EXPAND_VARIABLES);
    const InstanceStep instance = take_single_instance(command_tail);
    if (instance == InstanceStep::failed) return 0;
    if (instance == InstanceStep::handed_over) return kHandedOver;
    if (!settle_working_dir()) return 0;
    log_line("working folder: ", state.working_dir[0] != '\0' ? state.working_dir
                                                              : "kept, the folder it was started in");
    if (!read_options_file()) return 0;
    state.private_copy = load_config_flag(state.config_module, CFG_PRIVATE_RUNTIME_COPY);
    if (!select_runtime()) return 0;
    begin_private_copy();
    // The runtime executable's path is one the selection or the copy formed
    // within a path's units.
    if (!build_runtime_args(command_tail) || !command_line_fits(state)) {
        show_error(kCommandLineTooLongMessage);
        return 0;
    }
    return 1;
}

int prepare_launch(const char* command_tail) {
    if (!open_own_file()) return 0;
    return prepare_runtime(command_tail);
}

int start_first_child() {
    LaunchState& state = launch_state();
    platform::free_library(state.config_module);
    state.config_module = nullptr;
    return start_child();
}

int32_t WinMain(platform::ModuleHandle instance, platform::ModuleHandle, const char* command_tail,
                int show_state) {
    LaunchState& state = launch_state();
    if (!open_own_file()) return 1;
    // A service file's commands and its run under the service manager
    // (the console image's alone).
    int32_t served = 0;
    if (flavour().serve && flavour().serve(command_tail, &served)) return served;
    const int prepared = prepare_runtime(command_tail);
    if (prepared != 1) return prepared == kHandedOver ? 0 : 1;
    if (!flavour().before_start(instance, show_state)) return 1;
    if (!start_first_child()) return 1;
    uint32_t status = flavour().after_start();
    while (restart_asked(&status)) {
        // The ended child's handle goes; the next one takes its place.
        platform::close_handle(state.child_process);
        if (!flavour().before_restart() || !start_child()) return 1;
        status = flavour().after_start();
    }
    log_line_number("launcher exit status: ", status);
    return static_cast<int32_t>(status);
}
