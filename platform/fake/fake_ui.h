// The fake user interface (platform/ui.h but message_box, which lives in
// fake_message_box.cpp): windows, timers, a scripted clock and the
// enumeration of top-level windows.
//
// The clock only moves when the logic asks for a message: each get_message
// with a timer running delivers the next tick as a timer message, and
// dispatch_message calls the timer's callback, until post_quit_message. A
// test scripts the world between ticks with at_tick (open a window, change a
// title, end the child), and an open message box can let ticks through with
// run_modal_loop, as a real box's modal loop does.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fake/fake_world.h"
#include "platform/ui.h"

namespace fake {

// A window made by create_window.
struct Window {
    void* handle = nullptr;
    std::string name;  // "win1", "win2", ... in the call log
    uint32_t ex_style = 0;
    std::string class_name;
    std::string text;  // its title
    uint32_t style = 0;
    int x = 0, y = 0, width = 0, height = 0;  // as created
    void* instance = nullptr;
    platform::Rect rect{};  // the outer rectangle, in screen pixels
    bool visible = false;
    std::vector<int> shows;  // every show state given, in order
    void* image = nullptr;   // set by STM_SETIMAGE
    int raised = 0;          // SetWindowPos calls that raised it
    int updates = 0;         // UpdateWindow calls
    // The thread's DPI awareness when it was created, for good, and when it
    // was last moved (0: never moved).
    intptr_t dpi_awareness = 0;
    intptr_t moved_in_awareness = 0;
};

// A top-level window of some other program, listed by the test.
struct OtherWindow {
    void* handle = nullptr;
    std::string name;   // "app1", "app2", ... in the call log
    std::string title;  // what GetWindowTextA reads
    std::string class_name;  // what FindWindowA looks for
    bool unreadable = false;  // GetWindowTextA gives 0 for it
};

struct Timer {
    void* window = nullptr;
    uintptr_t id = 0;
    uint32_t period_ms = 0;
    platform::TimerCallback callback = nullptr;
    bool running = true;
};

// A tick the clock delivered to a timer callback.
struct DeliveredTick {
    uint32_t tick;     // the clock's count, 1 for the first
    bool in_modal;     // inside an open message box's loop
};

struct UiWorld {
    int screen_width = 1024;
    int screen_height = 768;
    // The outer size a static window takes when it is given this image.
    struct Size {
        int width;
        int height;
    };
    std::map<void*, Size> image_sizes;
    // create_window fails (null) when set, as when the class is unknown.
    bool create_window_fails = false;

    std::vector<Window> windows;  // in creation order
    std::vector<OtherWindow> others;
    std::vector<Timer> timers;  // every timer set, stopped ones included

    // The scripted clock.
    uint32_t tick = 0;  // ticks so far
    uint32_t tick_limit = 2000;
    std::multimap<uint32_t, std::function<void()>> actions;  // by tick
    std::vector<DeliveredTick> delivered;
    bool quit_posted = false;
    std::vector<int> quit_codes;  // every post_quit_message
    int boxes_closed_by_quit = 0;

    // Adds a top-level window of another program, enumerated after the
    // windows the logic made; gives its handle.
    void* add_window(const std::string& title, const std::string& class_name = "");
    // The window with this handle, made by the logic or listed; null if none.
    Window* window(void* handle);
    OtherWindow* other(void* handle);
    // Runs `action` just before tick `k` is delivered (k = 1: before the
    // first tick).
    void at_tick(uint32_t k, std::function<void()> action);
    // The timers that still run.
    std::vector<const Timer*> running_timers() const;
};

UiWorld& ui();

// What get_message throws when a real loop would hang: no timer runs and no
// quit request is posted, or the clock passed `tick_limit`.
struct LoopStalled : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The modal loop of a message box that the user closes after `ticks` ticks:
// delivers those ticks to the running timers (the clock moves on even when
// none runs) and stops early at a quit request, which closes the box and
// stays posted for the outer loop. Call it from message_boxes().while_open.
void run_modal_loop(uint32_t ticks);

// The record name of a window handle: "null", "win1", "app1", or its number.
std::string window_name(void* handle);

}  // namespace fake
