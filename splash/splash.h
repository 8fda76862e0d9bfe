// The splash window and the wait loop.
#pragma once

#include "platform/types.h"

// Reads the wait and splash settings through the main module and sets up the
// splash window and its timer when needed. 1 to go on; 0 to end the launcher
// with status 1 (its message, if any, already shown).
int show_splash(platform::ModuleHandle instance, int show_state);

// Before a restart: hides a splash still up (it shows once a launch) and
// starts the timer again, on the splash window if there is one, for the
// next wait. 1 to go on; 0 after the message that the wait cannot be made.
int wait_again();

// Stops the once-a-second timer if it runs.
void stop_splash_timer();

// The GUI flavour's failure report: stops the timer, so that no tick runs
// inside the message box (a tick there could close the box or poll a child
// that does not exist), and shows the box.
void report_in_message_box(const char* text);

// 0 at once when neither the splash nor the wait is on; otherwise runs the
// message loop and gives the status it leaves.
uint32_t run_wait_loop();

// The timer callback: counts the splash down, watches for the application's
// window, polls the child and ends the loop when the wait is over.
void splash_timer_tick(platform::WindowHandle window, uint32_t message, uintptr_t id,
                       uint32_t time);

// The enumeration callback: hides the splash when the window's title shows
// the application has opened its window. Always 1, so every window is seen.
int match_app_window(platform::WindowHandle window, intptr_t extra);
