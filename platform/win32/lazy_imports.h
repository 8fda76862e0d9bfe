// System libraries that a launch may not need, looked up when first needed
// instead of imported. Every imported library is loaded before the launcher
// runs: user32 connects the process to the display, shell32 and advapi32
// bring libraries of their own, and together they cost more than the rest
// of a start. A launch from a bundled runtime with no message, splash or
// wait needs none of them.
#pragma once

#include <windows.h>

#define CORVANEL_USER32_FUNCTIONS(X)                                                               \
    X(MessageBoxA)                                                                                 \
    X(CreateWindowExA)                                                                             \
    X(SendMessageA)                                                                                \
    X(GetWindowRect) X(GetSystemMetrics) X(SetWindowPos) X(ShowWindow) X(UpdateWindow) X(SetTimer) \
        X(KillTimer) X(EnumWindows) X(FindWindowA) X(GetWindowTextA) X(GetMessageA) X(TranslateMessage)           \
            X(DispatchMessageA) X(PostQuitMessage) X(LoadImageA) X(MonitorFromPoint) X(GetDC)       \
                X(ReleaseDC) X(AllowSetForegroundWindow)
#define CORVANEL_ADVAPI32_FUNCTIONS(X) \
    X(RegOpenKeyExA) X(RegEnumKeyExA) X(RegQueryValueExA) X(RegCloseKey)
#define CORVANEL_SHELL32_FUNCTIONS(X) X(ShellExecuteA)
// The splash's scaling: drawing (gdi32), and the two calls that only newer
// systems have, each a library entry of its own so that its absence leaves
// the others usable: the monitor's DPI (shcore, Windows 8.1 on) and the
// thread's DPI awareness (user32 again, Windows 10 1607 on).
#define CORVANEL_GDI32_FUNCTIONS(X)                                                           \
    X(GetDeviceCaps) X(GetObjectA) X(CreateCompatibleDC) X(CreateCompatibleBitmap)            \
        X(SelectObject) X(SetStretchBltMode) X(StretchBlt) X(DeleteDC) X(DeleteObject)
#define CORVANEL_SHCORE_FUNCTIONS(X) X(GetDpiForMonitor)
#define CORVANEL_USER32_DPI_FUNCTIONS(X) X(SetThreadDpiAwarenessContext)

namespace platform::lazy {

enum Function : unsigned {
#define CORVANEL_LAZY_INDEX(name) k##name,
    CORVANEL_USER32_FUNCTIONS(CORVANEL_LAZY_INDEX) kUser32End,
    CORVANEL_ADVAPI32_FUNCTIONS(CORVANEL_LAZY_INDEX) kAdvapi32End,
    CORVANEL_SHELL32_FUNCTIONS(CORVANEL_LAZY_INDEX) kShell32End,
    CORVANEL_GDI32_FUNCTIONS(CORVANEL_LAZY_INDEX) kGdi32End,
    CORVANEL_SHCORE_FUNCTIONS(CORVANEL_LAZY_INDEX) kShcoreEnd,
    CORVANEL_USER32_DPI_FUNCTIONS(CORVANEL_LAZY_INDEX) kUser32DpiEnd,
#undef CORVANEL_LAZY_INDEX
};

enum Library : unsigned { kUser32, kAdvapi32, kShell32, kGdi32, kShcore, kUser32Dpi };

constexpr Library library_of(Function function) {
    return function < kUser32End     ? kUser32
           : function < kAdvapi32End ? kAdvapi32
           : function < kShell32End  ? kShell32
           : function < kGdi32End    ? kGdi32
           : function < kShcoreEnd   ? kShcore
                                     : kUser32Dpi;
}

// The slot of a library's first function.
constexpr unsigned first_of(Library library) {
    return library == kUser32     ? 0
           : library == kAdvapi32 ? kUser32End + 1
           : library == kShell32  ? kAdvapi32End + 1
           : library == kGdi32    ? kShell32End + 1
           : library == kShcore   ? kGdi32End + 1
                                  : kShcoreEnd + 1;
}

// A function's address, or null when its library cannot be used. The first
// call for a library loads it and looks up every function of it; the library
// is usable when all of them are there (then and on every later call). One
// entry per library, so that an image holds the names of only the libraries
// it calls into.
template <Library library>
void* function(Function function);
extern template void* function<kUser32>(Function);
extern template void* function<kAdvapi32>(Function);
extern template void* function<kShell32>(Function);
extern template void* function<kGdi32>(Function);
extern template void* function<kShcore>(Function);
extern template void* function<kUser32Dpi>(Function);

// The library's function slots from its first on, or null when it cannot be
// used: code that calls several functions of one library loads it once and
// then calls each through the slots (LAZY_SLOT), without a lookup or a
// test of its own.
template <Library library>
void* const* slots();
extern template void* const* slots<kUser32>();
extern template void* const* slots<kGdi32>();

}  // namespace platform::lazy

// The function `name` of a lazily loaded library, typed as <windows.h>
// declares it, or null: each caller then fails as the system call fails.
#define LAZY(name)                                                                           \
    reinterpret_cast<decltype(&::name)>(                                                     \
        ::platform::lazy::function<::platform::lazy::library_of(::platform::lazy::k##name)>( \
            ::platform::lazy::k##name))

// The function `name` through the slots that lazy::slots gave for its
// library.
#define LAZY_SLOT(slots, name)                                 \
    reinterpret_cast<decltype(&::name)>((slots)[::platform::lazy::k##name - \
                                                ::platform::lazy::first_of(   \
                                                    ::platform::lazy::library_of( \
                                                        ::platform::lazy::k##name))])
