// The fake user interface operations of platform/ui.h (all but message_box).
#include "platform/fake/fake_ui.h"

#include <cstring>
#include <deque>

#include "platform/fake/fake_display.h"
#include "platform/fake/fake_process.h"

namespace fake {

namespace {

// kWmTimer is WM_TIMER, passed to the callbacks. get_message writes the mark into the message, and
// dispatch_message looks for it to tell a timer message from other bytes.
enum : uint32_t { kWmTimer = 0x0113, kTimerMessageMark = 0x54494d52 };

// What a fake timer message carries inside platform::Message.
struct TimerMessage {
    uint32_t mark;
    uint32_t timer;  // index into UiWorld::timers
    uint32_t tick;
    uint32_t in_modal;
};
// get_message copies the struct into storage with memcpy, which would write past the end if the
// struct outgrew it.
static_assert(sizeof(TimerMessage) <= sizeof(platform::Message::storage));

struct State {
    UiWorld world;
    // Holds indexes into UiWorld::timers, not pointers. Stopped timers stay in that vector, so an
    // index keeps its meaning while new timers are added.
    std::deque<size_t> pending;  // timer messages queued at the current tick
    uintptr_t next_thread_timer_id = 0x7ff0;
    // get_message failures in a row: a loop that asks again after a failure
    // would spin for ever.
    uint32_t failed_gets = 0;
};

State& state() {
    static State instance;
    return instance;
}

std::string text_of(const char* text) { return text == nullptr ? "(null)" : text; }

// Moves the clock one tick: the test's actions for it, then one timer
// message per running timer.
void advance_clock() {
    UiWorld& world = state().world;
    // Counts up before the lookup, so the first call runs the actions of tick 1. An action
    // registered for tick 0, or for a tick already reached, does not run.
    ++world.tick;
    // The actions are copied out first, since one of them may call at_tick and add to the map
    // being walked. One added for the current tick is too late to run.
    std::vector<std::function<void()>> due;
    auto range = world.actions.equal_range(world.tick);
    for (auto it = range.first; it != range.second; ++it) due.push_back(it->second);
    for (auto& action : due) action();
    // Comes after the actions, so a timer that an action stopped gets no message for this tick and
    // one that it started does. The period plays no part: a running timer gets one message per
    // tick.
    for (size_t i = 0; i < world.timers.size(); ++i) {
        if (world.timers[i].running) state().pending.push_back(i);
    }
}

// Without this, a stopped timer's callback would still be called for ticks queued earlier. erase
// gives the iterator after the removed element, so the loop steps forward only when it keeps one.
void drop_pending(size_t timer) {
    auto& pending = state().pending;
    for (auto it = pending.begin(); it != pending.end();) {
        it = *it == timer ? pending.erase(it) : it + 1;
    }
}

void deliver(size_t index, bool in_modal) {
    UiWorld& world = state().world;
    const Timer timer = world.timers[index];  // a copy: the callback may set timers
    // Recorded before the callback runs: a callback that opens a box and runs the modal loop adds
    // its own ticks after this one, which keeps the list in order.
    world.delivered.push_back({world.tick, in_modal});
    // The time argument counts 1000 ms per tick whatever the timer's period, so tick 3 arrives as
    // 3000.
    timer.callback(static_cast<platform::WindowHandle>(timer.window), kWmTimer, timer.id,
                   world.tick * 1000);
}

}  // namespace

UiWorld& ui() { return state().world; }

// Replaces the whole state, which also drops queued messages, the count of failed gets and the
// thread timer ids handed out.
void reset_ui() { state() = State{}; }

void* UiWorld::add_window(const std::string& title, const std::string& class_name) {
    OtherWindow window;
    window.handle = new_handle();
    window.name = "app" + std::to_string(others.size() + 1);
    window.title = title;
    window.class_name = class_name;
    others.push_back(window);
    return window.handle;
}

// The pointer leads into the vector and is good only until a window is added, because
// create_window may move the elements. The null check keeps a null handle from matching an entry
// whose handle was left at its default.
Window* UiWorld::window(void* handle) {
    if (handle == nullptr) return nullptr;
    for (Window& w : windows) {
        if (w.handle == handle) return &w;
    }
    return nullptr;
}

OtherWindow* UiWorld::other(void* handle) {
    if (handle == nullptr) return nullptr;
    for (OtherWindow& w : others) {
        if (w.handle == handle) return &w;
    }
    return nullptr;
}

void UiWorld::at_tick(uint32_t k, std::function<void()> action) {
    // Actions for the same tick run in the order they were registered, as a multimap inserts equal
    // keys at the end of their range.
    actions.emplace(k, std::move(action));
}

// The pointers lead into the timers vector, so they do not survive the next set_timer.
std::vector<const Timer*> UiWorld::running_timers() const {
    std::vector<const Timer*> out;
    for (const Timer& timer : timers) {
        if (timer.running) out.push_back(&timer);
    }
    return out;
}

std::string window_name(void* handle) {
    if (handle == nullptr) return "null";
    if (Window* w = ui().window(handle)) return w->name;
    if (OtherWindow* w = ui().other(handle)) return w->name;
    return hex(reinterpret_cast<uintptr_t>(handle));
}

void run_modal_loop(uint32_t ticks) {
    UiWorld& world = ui();
    // A quit already posted lets no tick through, and the box still counts as closed by it. With
    // ticks = 3 and a callback that posts quit on the second tick, the loop ends after two. The
    // request stays set for get_message to take.
    for (uint32_t n = 0; n < ticks && !world.quit_posted; ++n) {
        advance_clock();
        while (!state().pending.empty() && !world.quit_posted) {
            const size_t index = state().pending.front();
            // Taken off the queue before delivery, because the callback may open another box whose
            // loop drains the same queue. Left in place, the message would be delivered twice.
            state().pending.pop_front();
            deliver(index, true);
        }
    }
    // The box's own loop takes the quit request, closes the box and posts
    // the request again for the loop outside it.
    if (world.quit_posted) ++world.boxes_closed_by_quit;
}

}  // namespace fake

namespace platform {

WindowHandle create_window(uint32_t ex_style, const char* class_name, const char* text,
                           uint32_t style, int x, int y, int width, int height,
                           ModuleHandle instance) {
    const bool fail = fake::enter(
        "create_window", fake::hex(ex_style) + " " + fake::text_of(class_name) + " \"" +
                             fake::text_of(text) + "\" " + fake::hex(style) + " " +
                             std::to_string(x) + " " + std::to_string(y) + " " +
                             fake::hex(static_cast<uint32_t>(width)) + " " +
                             fake::hex(static_cast<uint32_t>(height)) + " " +
                             fake::module_name(instance));
    fake::UiWorld& world = fake::ui();
    if (fail || world.create_window_fails) {
        fake::set_last_error(fail ? fake::injected_error() : 1407);  // class not found
        return nullptr;
    }
    fake::Window window;
    window.handle = fake::new_handle();
    window.name = "win" + std::to_string(world.windows.size() + 1);
    window.ex_style = ex_style;
    window.class_name = fake::text_of(class_name);
    window.text = fake::text_of(text);
    window.style = style;
    window.x = x;
    window.y = y;
    window.width = width;
    window.height = height;
    window.instance = instance;
    window.dpi_awareness = fake::display().awareness();
    // A pop-up given CW_USEDEFAULT for its size has no size of its own.
    const bool default_size = static_cast<uint32_t>(width) == kCwUseDefault;
    window.rect = {x, y, default_size ? x : x + width, default_size ? y : y + height};
    world.windows.push_back(window);
    return window.handle;
}

intptr_t send_message(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    const bool fail =
        fake::enter("send_message", fake::window_name(window) + " " + fake::hex(message) + " " +
                                        fake::hex(wparam) + " " +
                                        fake::hex(static_cast<uintptr_t>(lparam)));
    fake::Window* w = fake::ui().window(window);
    if (fail || w == nullptr) return 0;
    // The low five bits of a static control's style hold its type, so they are compared as a
    // whole; the other style bits do not matter.
    const bool bitmap_static = fake::equal_nocase(w->class_name, "STATIC") &&
                               (w->style & 0x1F) == kSsBitmap;
    // The one message acted on is STM_SETIMAGE with wparam 0, IMAGE_BITMAP, sent to a bitmap
    // static. Others are logged and answered with 0.
    if (message != kStmSetImage || wparam != 0 || !bitmap_static) return 0;
    void* previous = w->image;
    w->image = reinterpret_cast<void*>(lparam);
    // Looks up the new image. With a listed size of 300 by 200, a window at left 10, top 20 gets
    // right 310 and bottom 220. An image without a listed size leaves the rectangle alone.
    auto size = fake::ui().image_sizes.find(w->image);
    if (size != fake::ui().image_sizes.end()) {
        w->rect.right = w->rect.left + size->second.width;
        w->rect.bottom = w->rect.top + size->second.height;
    }
    return reinterpret_cast<intptr_t>(previous);
}

int get_window_rect(WindowHandle window, Rect* rect) {
    const bool fail = fake::enter("get_window_rect", fake::window_name(window));
    fake::Window* w = fake::ui().window(window);
    // On failure the caller's rectangle is left as it was.
    if (fail || w == nullptr) return 0;
    *rect = w->rect;
    return 1;
}

int get_system_metrics(int index) {
    const bool fail = fake::enter("get_system_metrics", std::to_string(index));
    if (fail) return 0;
    if (index == kSmCxScreen) return fake::ui().screen_width;
    if (index == kSmCyScreen) return fake::ui().screen_height;
    return 0;
}

int set_window_pos(WindowHandle window, int x, int y, int width, int height, uint32_t flags) {
    const bool fail = fake::enter("set_window_pos", fake::window_name(window) + " " +
                                                        std::to_string(x) + " " +
                                                        std::to_string(y) + " " +
                                                        std::to_string(width) + " " +
                                                        std::to_string(height) + " " +
                                                        fake::hex(flags));
    fake::Window* w = fake::ui().window(window);
    if (fail || w == nullptr) return 0;
    const bool keep_size = (flags & kSwpNoSize) != 0;
    const int32_t new_width = keep_size ? w->rect.right - w->rect.left : width;
    const int32_t new_height = keep_size ? w->rect.bottom - w->rect.top : height;
    w->rect = {x, y, x + new_width, y + new_height};
    w->moved_in_awareness = fake::display().awareness();
    if ((flags & 0x0004) == 0) ++w->raised;  // no SWP_NOZORDER: to the top
    return 1;
}

int show_window(WindowHandle window, int show) {
    const bool fail =
        fake::enter("show_window", fake::window_name(window) + " " + std::to_string(show));
    fake::Window* w = fake::ui().window(window);
    if (fail || w == nullptr) return 0;
    // The result is the former visibility, not success: 0 comes back for a window that was hidden
    // as well as for a failed call.
    const bool was_visible = w->visible;
    w->visible = show != static_cast<int>(0);  // SW_HIDE
    w->shows.push_back(show);
    return was_visible ? 1 : 0;
}

int update_window(WindowHandle window) {
    const bool fail = fake::enter("update_window", fake::window_name(window));
    fake::Window* w = fake::ui().window(window);
    if (fail || w == nullptr) return 0;
    ++w->updates;
    return 1;
}

uintptr_t set_timer(WindowHandle window, uintptr_t id, uint32_t period_ms, TimerCallback callback) {
    const bool fail = fake::enter("set_timer", fake::window_name(window) + " " +
                                                   std::to_string(id) + " " +
                                                   std::to_string(period_ms));
    fake::UiWorld& world = fake::ui();
    // A null window is allowed and asks for a timer without a window; another handle must belong
    // to a window made by create_window.
    if (fail || (window != nullptr && world.window(window) == nullptr)) {
        fake::set_last_error(fail ? fake::injected_error() : 1400);  // invalid window
        return 0;
    }
    // Without a window the system assigns the id; with one, setting the same
    // id again replaces that timer.
    if (window == nullptr) {
        // The caller's id is ignored here. The first such timer gets 0x7ff0, the next 0x7ff1, and
        // the returned id is the one that kill_timer needs.
        id = fake::state().next_thread_timer_id++;
    } else {
        for (size_t i = 0; i < world.timers.size(); ++i) {
            if (world.timers[i].running && world.timers[i].window == window &&
                world.timers[i].id == id) {
                // The old timer is stopped but kept in the vector, since erasing it would shift
                // the indexes held in queued messages. Its queued messages go too, as they would
                // call the old callback.
                world.timers[i].running = false;
                fake::drop_pending(i);
            }
        }
    }
    world.timers.push_back({window, id, period_ms, callback, true});
    return id;
}

int kill_timer(WindowHandle window, uintptr_t id) {
    const bool fail =
        fake::enter("kill_timer", fake::window_name(window) + " " + std::to_string(id));
    if (fail) return 0;
    fake::UiWorld& world = fake::ui();
    for (size_t i = 0; i < world.timers.size(); ++i) {
        fake::Timer& timer = world.timers[i];
        // The first match is enough, because set_timer leaves at most one running timer for a
        // window and id. A timer without a window is found with a null window and its assigned id.
        if (timer.running && timer.window == window && timer.id == id) {
            // Stopping a timer also drops its messages not yet taken.
            timer.running = false;
            fake::drop_pending(i);
            return 1;
        }
    }
    fake::set_last_error(1402);  // ERROR_INVALID_TIMER_ID... close enough for a record
    return 0;
}

int enum_windows(EnumWindowsCallback callback, intptr_t extra) {
    const bool fail = fake::enter("enum_windows", std::to_string(extra));
    if (fail) return 0;
    // Every top-level window: the logic's own, then those of other programs.
    std::vector<void*> handles;
    // The handles are collected before the first callback, which may create windows and so move
    // the vector's elements.
    for (const fake::Window& w : fake::ui().windows) handles.push_back(w.handle);
    for (const fake::OtherWindow& w : fake::ui().others) handles.push_back(w.handle);
    for (void* handle : handles) {
        // A callback that returns 0 ends the walk and makes the whole call return 0, the same
        // result as a failed call.
        if (callback(handle, extra) == 0) return 0;
    }
    return 1;
}

WindowHandle find_window_class(const char* class_name) {
    if (fake::enter("find_window_class", class_name)) return nullptr;
    for (const fake::OtherWindow& w : fake::ui().others)
        if (w.class_name == class_name) return w.handle;
    return nullptr;
}

int get_window_text(WindowHandle window, char* buffer, int capacity) {
    const bool fail = fake::enter("get_window_text",
                                  fake::window_name(window) + " " + std::to_string(capacity));
    if (capacity <= 0) return 0;
    // Terminated before the remaining checks, so a failed call or an unreadable window leaves an
    // empty string. With a capacity of 0 or less the buffer is not touched.
    buffer[0] = '\0';
    // A cut does not end the call here; it shortens the count below.
    if (fail && !fake::injected_cut()) return 0;
    const std::string* title = nullptr;
    if (fake::Window* w = fake::ui().window(window)) title = &w->text;
    if (fake::OtherWindow* w = fake::ui().other(window)) {
        if (!w->unreadable) title = &w->title;
    }
    if (title == nullptr) return 0;
    // At most capacity - 1 characters and a NUL.
    size_t count = title->size() < static_cast<size_t>(capacity) ? title->size() : capacity - 1;
    // Cut: only the first half of the title is read.
    if (fail && fake::injected_cut()) count /= 2;
    // For a capacity of 5 and the title "Untitled", count is 4 and the buffer gets "Unti". A cut
    // halves that to 2 and gives "Un".
    std::memcpy(buffer, title->data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

int get_message(Message* message) {
    if (fake::enter("get_message", "")) {
        // The first 100 failures in a row return -1 and the next one throws. A call that does not
        // fail starts the count again.
        if (++fake::state().failed_gets > 100) {
            throw fake::LoopStalled("get_message: asked again after 100 failures in a row");
        }
        return -1;
    }
    fake::state().failed_gets = 0;
    fake::UiWorld& world = fake::ui();
    for (;;) {
        // Looked at before the queue, so a quit request overtakes timer messages still waiting.
        // Clearing it means that one request ends one loop.
        if (world.quit_posted) {
            world.quit_posted = false;
            return 0;
        }
        auto& pending = fake::state().pending;
        if (!pending.empty()) {
            const size_t index = pending.front();
            // One message per call: with two timers running, a tick takes two calls, and the clock
            // stands still until the queue is empty.
            pending.pop_front();
            const fake::TimerMessage timer{fake::kTimerMessageMark, static_cast<uint32_t>(index),
                                           world.tick, 0};
            std::memcpy(message->storage, &timer, sizeof timer);
            return 1;
        }
        // Reached with no quit request and an empty queue. Without a running timer the clock would
        // not produce a message, however often it moved.
        if (world.running_timers().empty()) {
            throw fake::LoopStalled("get_message would wait for ever: no timer and no quit");
        }
        // With the limit at 2000, tick 2000 is still delivered, and asking for a message after it
        // throws.
        if (world.tick >= world.tick_limit) {
            throw fake::LoopStalled("get_message: the clock passed its tick limit");
        }
        // Goes back to the top, as the actions of this tick may have posted a quit request or
        // stopped the timers.
        fake::advance_clock();
    }
}

int translate_message(const Message*) {
    fake::enter("translate_message", "");
    return 0;
}

intptr_t dispatch_message(const Message* message) {
    fake::TimerMessage timer;
    // Copied out of the raw storage, as get_message copied it in. The mark and the index are
    // checked before the index is used.
    std::memcpy(&timer, message->storage, sizeof timer);
    const bool is_timer = timer.mark == fake::kTimerMessageMark &&
                          timer.timer < fake::ui().timers.size();
    const std::string what =
        is_timer ? "timer " + fake::window_name(fake::ui().timers[timer.timer].window) + " " +
                       std::to_string(fake::ui().timers[timer.timer].id)
                 : std::string("other");
    // enter stands first so that the call is logged even for a message that is no timer's. When a
    // fault hits, the tick is lost, because get_message has already taken it off the queue.
    if (fake::enter("dispatch_message", what) || !is_timer) return 0;
    fake::deliver(timer.timer, false);
    return 0;
}

void post_quit_message(int code) {
    // The result of enter is ignored: a fault set for this call is counted as injected, but the
    // quit request is posted all the same.
    fake::enter("post_quit_message", std::to_string(code));
    fake::ui().quit_posted = true;
    fake::ui().quit_codes.push_back(code);
}

}  // namespace platform
