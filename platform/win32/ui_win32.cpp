#include <windows.h>

#include "platform/ui.h"

namespace platform {

static_assert(sizeof(MSG) <= sizeof(Message::storage), "Message must hold a MSG");

// The logic's callbacks, bridged to the system's calling convention. The
// launcher has one timer callback and one enumeration at a time.
static TimerCallback g_timer_callback;
static EnumWindowsCallback g_enum_callback;

static void CALLBACK timer_bridge(HWND window, UINT message, UINT_PTR id, DWORD time) {
    if (g_timer_callback != nullptr) g_timer_callback(window, message, id, time);
}

static BOOL CALLBACK enum_bridge(HWND window, LPARAM extra) {
    return g_enum_callback(window, extra);
}

int message_box(const char* text, const char* caption, uint32_t style) {
    return MessageBoxA(nullptr, text, caption, style);
}

WindowHandle create_window(uint32_t ex_style, const char* class_name, const char* text,
                           uint32_t style, int x, int y, int width, int height,
                           ModuleHandle instance) {
    return CreateWindowExA(ex_style, class_name, text, style, x, y, width, height, nullptr,
                           nullptr, static_cast<HINSTANCE>(instance), nullptr);
}

intptr_t send_message(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return SendMessageA(static_cast<HWND>(window), message, wparam, lparam);
}

int get_window_rect(WindowHandle window, Rect* rect) {
    RECT r;
    if (!GetWindowRect(static_cast<HWND>(window), &r)) return 0;
    rect->left = r.left;
    rect->top = r.top;
    rect->right = r.right;
    rect->bottom = r.bottom;
    return 1;
}

int get_system_metrics(int index) { return GetSystemMetrics(index); }

int set_window_pos(WindowHandle window, int x, int y, int width, int height, uint32_t flags) {
    return SetWindowPos(static_cast<HWND>(window), HWND_TOP, x, y, width, height, flags);
}

int show_window(WindowHandle window, int show) {
    return ShowWindow(static_cast<HWND>(window), show);
}

int update_window(WindowHandle window) { return UpdateWindow(static_cast<HWND>(window)); }

uintptr_t set_timer(WindowHandle window, uintptr_t id, uint32_t period_ms, TimerCallback callback) {
    g_timer_callback = callback;
    return SetTimer(static_cast<HWND>(window), id, period_ms, timer_bridge);
}

int kill_timer(WindowHandle window, uintptr_t id) {
    return KillTimer(static_cast<HWND>(window), id);
}

int enum_windows(EnumWindowsCallback callback, intptr_t extra) {
    g_enum_callback = callback;
    return EnumWindows(enum_bridge, extra);
}

int get_window_text(WindowHandle window, char* buffer, int capacity) {
    return GetWindowTextA(static_cast<HWND>(window), buffer, capacity);
}

int get_message(Message* message) {
    return GetMessageA(reinterpret_cast<MSG*>(message->storage), nullptr, 0, 0);
}

int translate_message(const Message* message) {
    return TranslateMessage(reinterpret_cast<const MSG*>(message->storage));
}

intptr_t dispatch_message(const Message* message) {
    return DispatchMessageA(reinterpret_cast<const MSG*>(message->storage));
}

void post_quit_message(int code) { PostQuitMessage(code); }

}  // namespace platform
