#include <windows.h>

#include "platform/ui.h"
#include "platform/win32/lazy_imports.h"

namespace platform {

// The message functions cast storage to a MSG without copying, so a smaller one would be overrun
// by GetMessageA.
static_assert(sizeof(MSG) <= sizeof(Message::storage), "Message must hold a MSG");

// user32 is loaded when first needed; every function here fails as its
// system call fails (0, null) when it cannot be.

// The logic's callbacks, bridged to the system's calling convention. The
// launcher has one timer callback and one enumeration at a time.
static TimerCallback g_timer_callback;
static EnumWindowsCallback g_enum_callback;

static void CALLBACK timer_bridge(HWND window, UINT message, UINT_PTR id, DWORD time) {
    if (g_timer_callback != nullptr) g_timer_callback(window, message, id, time);
}

static BOOL CALLBACK enum_bridge(HWND window, LPARAM extra) {
    // A callback result of 0 stops the enumeration.
    return g_enum_callback(window, extra);
}

int message_box(const char* text, const char* caption, uint32_t style) {
    auto call = LAZY(MessageBoxA);
    return call ? call(nullptr, text, caption, style) : 0;
}

WindowHandle create_window(uint32_t ex_style, const char* class_name, const char* text,
                           uint32_t style, int x, int y, int width, int height,
                           ModuleHandle instance) {
    auto call = LAZY(CreateWindowExA);
    if (!call) return nullptr;
    return call(ex_style, class_name, text, style, x, y, width, height, nullptr, nullptr,
                static_cast<HINSTANCE>(instance), nullptr);
}

intptr_t send_message(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    auto call = LAZY(SendMessageA);
    return call ? call(static_cast<HWND>(window), message, wparam, lparam) : 0;
}

int get_window_rect(WindowHandle window, Rect* rect) {
    RECT r;
    auto call = LAZY(GetWindowRect);
    // The caller's rect is written only after the call succeeds.
    if (!call || !call(static_cast<HWND>(window), &r)) return 0;
    rect->left = r.left;
    rect->top = r.top;
    rect->right = r.right;
    rect->bottom = r.bottom;
    return 1;
}

int get_system_metrics(int index) {
    auto call = LAZY(GetSystemMetrics);
    return call ? call(index) : 0;
}

int set_window_pos(WindowHandle window, int x, int y, int width, int height, uint32_t flags) {
    auto call = LAZY(SetWindowPos);
    return call ? call(static_cast<HWND>(window), HWND_TOP, x, y, width, height, flags) : 0;
}

int show_window(WindowHandle window, int show) {
    auto call = LAZY(ShowWindow);
    // The result tells whether the window was visible before, not whether the call worked.
    return call ? call(static_cast<HWND>(window), show) : 0;
}

int update_window(WindowHandle window) {
    auto call = LAZY(UpdateWindow);
    return call ? call(static_cast<HWND>(window)) : 0;
}

uintptr_t set_timer(WindowHandle window, uintptr_t id, uint32_t period_ms, TimerCallback callback) {
    auto call = LAZY(SetTimer);
    if (!call) return 0;
    // Set before the timer exists, so that a first tick finds it. A second timer would send the
    // ticks of both to the newer callback.
    g_timer_callback = callback;
    // With a null window the system ignores a new id and picks its own; the result is then what
    // kill_timer needs.
    return call(static_cast<HWND>(window), id, period_ms, timer_bridge);
}

int kill_timer(WindowHandle window, uintptr_t id) {
    auto call = LAZY(KillTimer);
    // g_timer_callback stays set, as a tick already in the queue can still be dispatched after the
    // timer is gone.
    return call ? call(static_cast<HWND>(window), id) : 0;
}

int enum_windows(EnumWindowsCallback callback, intptr_t extra) {
    auto call = LAZY(EnumWindows);
    if (!call) return 0;
    g_enum_callback = callback;
    return call(enum_bridge, extra);
}

WindowHandle find_window_class(const char* class_name) {
    auto call = LAZY(FindWindowA);
    return call ? call(class_name, nullptr) : nullptr;
}

int get_window_text(WindowHandle window, char* buffer, int capacity) {
    auto call = LAZY(GetWindowTextA);
    // 0 also stands for a window with an empty title.
    return call ? call(static_cast<HWND>(window), buffer, capacity) : 0;
}

int get_message(Message* message) {
    auto call = LAZY(GetMessageA);
    // GetMessageA gives 0 for the quit message, so a missing user32 gives -1, its error result.
    // The null window and zero range take every message of the calling thread.
    return call ? call(reinterpret_cast<MSG*>(message->storage), nullptr, 0, 0) : -1;
}

int translate_message(const Message* message) {
    auto call = LAZY(TranslateMessage);
    return call ? call(reinterpret_cast<const MSG*>(message->storage)) : 0;
}

intptr_t dispatch_message(const Message* message) {
    auto call = LAZY(DispatchMessageA);
    return call ? call(reinterpret_cast<const MSG*>(message->storage)) : 0;
}

void post_quit_message(int code) {
    if (auto call = LAZY(PostQuitMessage)) call(code);
}

}  // namespace platform
