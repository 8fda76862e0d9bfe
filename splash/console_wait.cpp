/*
 * Keeps the launcher alive through console control events, then blocks on the child held in
 * `g_state.child_process` and passes on its exit status.
 */
#include "splash/console_wait.h"

#include "core/launch_state.h"
#include "core/messages.h"
#include "core/show_error.h"
#include "platform/console.h"
#include "platform/process.h"

int ignore_console_event(uint32_t) { return 1; }

int leave_console_events_to_child(platform::ModuleHandle, int) {
    g_state.wait_for_child = 1;
    platform::add_console_ctrl_handler(ignore_console_event);
    return 1;
}

int wait_again_in_console() { return 1; }

uint32_t wait_for_child_exit() {
    const platform::ProcessHandle child = g_state.child_process;
    uint32_t status = 0;
    // A failed wait skips the status query, which for a child still running would give no real
    // exit status.
    if (!platform::wait_for_process(child) || !platform::get_exit_code_process(child, &status)) {
        show_error(kCannotWaitMessage);
        return 1;
    }
    return status;
}
