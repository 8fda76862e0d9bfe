// The console launcher's wait: no splash and no message loop; the launcher
// leaves console control events to the child, waits for it and returns its
// exit status.
#pragma once

#include <stdint.h>

#include "platform/types.h"

// Ctrl+C and Ctrl+Break go to every process of the console, the child
// among them, which handles them as java.exe does when started directly.
// The launcher handles them by doing nothing, so it stays to return the
// child's status. The launch counts as waiting (`wait_for_child`), as a
// restart on request needs. Gives 1: a handler that cannot be added leaves the
// system's default, which ends the launcher with the child still running.
int leave_console_events_to_child(platform::ModuleHandle instance, int show_state);

// Before a restart: the console's wait needs nothing set up again. Gives 1.
int wait_again_in_console();

// The handler: every event is handled, by doing nothing.
int ignore_console_event(uint32_t event);

// Waits for the child to end, however `CFG_WAIT_FOR_CHILD` is set, and gives
// its exit status, all 32 bits. When the wait or the status query fails,
// shows its message and gives 1.
uint32_t wait_for_child_exit();
