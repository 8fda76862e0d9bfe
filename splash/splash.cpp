#include "splash/splash.h"

#include "config/config.h"
#include "core/launch_state.h"
#include "core/messages.h"
#include "core/show_error.h"
#include "core/text.h"
#include "platform/process.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "platform/display.h"
#include "splash/centre.h"
#include "splash/splash_scale.h"

namespace {

enum : uintptr_t { kSplashTimerId = 1 };
enum : uint32_t { kTickPeriodMs = 1000 };

// Starts the once-a-second timer, on the splash window or, with a null
// window, as a thread timer whose id the system assigns.
int start_splash_timer(platform::WindowHandle window) {
    g_state.splash_timer_id =
        platform::set_timer(window, kSplashTimerId, kTickPeriodMs, splash_timer_tick);
    return g_state.splash_timer_id != 0 ? 1 : 0;
}

// Reads the time-out, the time-out error flag and the window text. An entry
// too long for its text is never cut: it counts as missing, as every other
// entry of the launcher does.
int read_splash_settings() {
    LaunchState& state = launch_state();
    char timeout[kSplashTimeoutCapacity];
    timeout[0] = '\0';
    const ConfigRead timeout_read =
        read_config_entry(nullptr, CFG_SPLASH_TIMEOUT, timeout, sizeof timeout);
    if (timeout_read != ConfigRead::found) {
        show_error(kNoSplashTimeoutMessage);
        return 0;
    }
    state.splash_countdown = parse_decimal_entry(timeout);
    if (state.splash_countdown < kSplashTimeoutMin || state.splash_countdown > kSplashTimeoutMax) {
        show_error(kInvalidSplashTimeoutMessage);
        return 0;
    }
    state.splash_timeout_error = load_config_flag(nullptr, CFG_SPLASH_TIMEOUT_ERROR);
    load_config_string(nullptr, CFG_SPLASH_WINDOW_TEXT, state.window_text);
    state.splash_hand_over = load_config_flag(nullptr, CFG_SPLASH_HAND_OVER);
    return 1;
}

// Moves the window to the middle of the primary screen, keeping its size.
void centre_splash_window(platform::WindowHandle window) {
    platform::Rect rect{};
    platform::get_window_rect(window, &rect);
    const int32_t screen_width = platform::get_system_metrics(platform::kSmCxScreen);
    const int32_t screen_height = platform::get_system_metrics(platform::kSmCyScreen);
    platform::set_window_pos(window, centred_origin(screen_width, rect.left, rect.right),
                             centred_origin(screen_height, rect.top, rect.bottom), 0, 0,
                             platform::kSwpNoSize);
}

}  // namespace

int show_splash(platform::ModuleHandle instance, int show_state) {
    LaunchState& state = launch_state();
    state.wait_for_child = load_config_flag(nullptr, CFG_WAIT_FOR_CHILD);
    state.splash_visible = load_config_flag(nullptr, CFG_SPLASH);
    if (!state.splash_visible) {
        return state.wait_for_child ? start_splash_timer(nullptr) : 1;
    }
    if (!read_splash_settings()) return 0;

    // With images for other scales stored, the window is made per-monitor
    // DPI aware for itself where the system can (the thread's awareness at
    // its creation is the window's for good): it then has the monitor's own
    // pixels whatever the process declares, and Windows does not stretch
    // it. Where the system cannot, the DPI is read as the process sees it:
    // 96 for a process that is not DPI aware, whose window Windows stretches
    // to the monitor's scale. Without them nothing is read and the 100 %
    // image is shown as it is stored.
    const uint32_t stored = stored_splash_scales();
    intptr_t awareness_before = 0;
    uint32_t dpi = kBaseDpi;
    if (stored != 1) {
        awareness_before = platform::set_thread_dpi_awareness(platform::kDpiAwarenessPerMonitor);
        dpi = display_dpi();
    }

    // Created hidden; not tested: without a window every operation on it
    // does nothing and the timer runs as a thread timer.
    const platform::WindowHandle window =
        platform::create_window(platform::kWsExStaticEdge, "STATIC", "",
                                platform::kWsPopup | platform::kWsDlgFrame | platform::kSsBitmap, 0,
                                0, static_cast<int>(platform::kCwUseDefault),
                                static_cast<int>(platform::kCwUseDefault), instance);
    state.splash_window = window;
    if (!start_splash_timer(window)) return 0;

    platform::ImageHandle image = load_splash_image(instance, stored, dpi);
    if (image != nullptr) {
        platform::send_message(window, platform::kStmSetImage, platform::kImageBitmap,
                               reinterpret_cast<intptr_t>(image));
        // Measured and moved in the window's own awareness.
        centre_splash_window(window);
    }
    // The thread's own again, for the message boxes that may follow.
    if (awareness_before != 0) platform::set_thread_dpi_awareness(awareness_before);
    if (image == nullptr) {
        show_error(kNoSplashScreenMessage);
        return 0;
    }
    platform::show_window(window, show_state);
    platform::update_window(window);
    return 1;
}

int wait_again() {
    LaunchState& state = launch_state();
    if (state.splash_visible) {
        state.splash_visible = 0;
        platform::show_window(state.splash_window, platform::kSwHide);
    }
    if (start_splash_timer(state.splash_window)) return 1;
    show_error(kCannotWaitMessage);
    return 0;
}

void stop_splash_timer() {
    LaunchState& state = launch_state();
    if (state.splash_timer_id == 0) return;
    platform::kill_timer(state.splash_window, state.splash_timer_id);
    state.splash_timer_id = 0;
}

void report_in_message_box(const char* text) {
    stop_splash_timer();
    show_message_box(text);
}
