#include "core/launch_state.h"
#include "core/messages.h"
#include "core/show_error.h"
#include "core/text.h"
#include "platform/process.h"
#include "platform/ui.h"
#include "splash/splash.h"

namespace {

// The title of the Java runtime's own error windows.
const char kRuntimeErrorTitle[] = "Java Virtual Machine Launcher";
// The window class the runtime registers for the splash it shows itself
// (SplashScreen-Image, -splash:).
const char kRuntimeSplashClass[] = "JavaSplash";

void hide_splash() {
    LaunchState& state = launch_state();
    state.splash_visible = 0;
    platform::show_window(state.splash_window, platform::kSwHide);
}

// One step of the splash: the countdown with the window watch, or the
// time-out once the countdown has run out.
void advance_splash() {
    LaunchState& state = launch_state();
    const int watching = state.window_text[0] != '\0';
    if (state.splash_countdown != 0) {
        --state.splash_countdown;
        if (watching) platform::enum_windows(match_app_window, 0);
        if (state.splash_hand_over && platform::find_window_class(kRuntimeSplashClass) != nullptr)
            hide_splash();
        return;
    }
    hide_splash();
    if (watching && state.splash_timeout_error) {
        show_error(kSplashTimedOutMessage);
        platform::post_quit_message(0);
    }
}

}  // namespace

void splash_timer_tick(platform::WindowHandle, uint32_t, uintptr_t, uint32_t) {
    LaunchState& state = launch_state();
    if (state.splash_visible) advance_splash();

    // The signalled state is read first: once it is set the status query
    // gives the final status, and a child that ends with 259 still counts as
    // ended. A running process always reports 259, so any other status means
    // it has ended too.
    const int ended = platform::process_has_ended(state.child_process);
    platform::get_exit_code_process(state.child_process, &state.child_exit_status);
    if (ended || state.child_exit_status != platform::kStillActive ||
        (!state.splash_visible && !state.wait_for_child)) {
        stop_splash_timer();
        platform::post_quit_message(0);
    }
}

int match_app_window(platform::WindowHandle window, intptr_t) {
    char title[kTitleCapacity];
    title[0] = '\0';
    if (platform::get_window_text(window, title, sizeof title) == 0) return 1;
    title[sizeof title - 1] = '\0';
    if (text::contains(title, g_state.window_text) || text::contains(title, kRuntimeErrorTitle)) {
        hide_splash();
    }
    return 1;
}

uint32_t run_wait_loop() {
    if (!g_state.splash_visible && !g_state.wait_for_child) return 0;
    // GetMessageA gives 0 on the quit request and -1 only for bad arguments,
    // which would otherwise spin here.
    platform::Message message;
    while (platform::get_message(&message) > 0) {
        platform::translate_message(&message);
        platform::dispatch_message(&message);
    }
    return g_state.child_exit_status;
}
