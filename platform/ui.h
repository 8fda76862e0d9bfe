// User interface: message boxes, the splash window, timers, the message loop
// and the enumeration of top-level windows.
#pragma once

#include "platform/types.h"

namespace platform {

enum : uint32_t {
    kMbOk = 0x00000000,
    kWsExStaticEdge = 0x00020000,
    kWsPopup = 0x80000000,
    kWsDlgFrame = 0x00400000,
    kSsBitmap = 0x0000000E,
    kCwUseDefault = 0x80000000,
    kStmSetImage = 0x0172,
    kSmCxScreen = 0,
    kSmCyScreen = 1,
    kSwpNoSize = 0x0001,
};

struct Rect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// One message of the thread's queue, opaque to the logic.
struct Message {
    uint8_t storage[64];
};

// The timer and enumeration callbacks, in the logic's own calling
// convention; the Windows implementation bridges to the system's.
using TimerCallback = void (*)(WindowHandle window, uint32_t message, uintptr_t id, uint32_t time);
using EnumWindowsCallback = int (*)(WindowHandle window, intptr_t extra);

// MessageBoxA with no owner window.
int message_box(const char* text, const char* caption, uint32_t style);
// CreateWindowExA with no parent, menu or creation data: null on failure.
WindowHandle create_window(uint32_t ex_style, const char* class_name, const char* text,
                           uint32_t style, int x, int y, int width, int height,
                           ModuleHandle instance);
// SendMessageA.
intptr_t send_message(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);
// GetWindowRect.
int get_window_rect(WindowHandle window, Rect* rect);
// GetSystemMetrics.
int get_system_metrics(int index);
// SetWindowPos with insert-after HWND_TOP.
int set_window_pos(WindowHandle window, int x, int y, int width, int height, uint32_t flags);
// ShowWindow.
int show_window(WindowHandle window, int show);
// UpdateWindow.
int update_window(WindowHandle window);
// SetTimer: gives the timer's id, 0 when it cannot be created. With a null
// window the id is the one the system assigns.
uintptr_t set_timer(WindowHandle window, uintptr_t id, uint32_t period_ms, TimerCallback callback);
// KillTimer.
int kill_timer(WindowHandle window, uintptr_t id);
// EnumWindows over every top-level window.
int enum_windows(EnumWindowsCallback callback, intptr_t extra);
// FindWindowA by class name alone: a top-level window of that class, or null.
WindowHandle find_window_class(const char* class_name);
// GetWindowTextA: characters copied (at most capacity - 1), 0 when none.
int get_window_text(WindowHandle window, char* buffer, int capacity);
// GetMessageA for any window of the thread, no filter: 0 on the quit request.
int get_message(Message* message);
// TranslateMessage.
int translate_message(const Message* message);
// DispatchMessageA (a timer message calls the timer callback).
intptr_t dispatch_message(const Message* message);
// PostQuitMessage.
void post_quit_message(int code);

}  // namespace platform
