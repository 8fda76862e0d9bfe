// The splash window and the wait loop.
#pragma once

#include "platform/types.h"

// Reads the wait and splash settings through the main module and sets up the
// splash window and its timer when needed. 1 to go on; 0 to end the launcher
// with status 1 (its message, if any, already shown).
int show_splash(platform::ModuleHandle instance, int show_state);

// 0 at once when neither the splash nor the wait is on; otherwise runs the
// message loop and gives the status it leaves.
uint32_t run_wait_loop();
