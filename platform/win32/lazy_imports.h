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
            X(DispatchMessageA) X(PostQuitMessage) X(LoadImageA) X(AllowSetForegroundWindow)
#define CORVANEL_ADVAPI32_FUNCTIONS(X) \
    X(RegOpenKeyExA) X(RegEnumKeyExA) X(RegQueryValueExA) X(RegCloseKey)
#define CORVANEL_SHELL32_FUNCTIONS(X) X(ShellExecuteA)

namespace platform::lazy {

enum Function : unsigned {
#define CORVANEL_LAZY_INDEX(name) k##name,
    CORVANEL_USER32_FUNCTIONS(CORVANEL_LAZY_INDEX) kUser32End,
    CORVANEL_ADVAPI32_FUNCTIONS(CORVANEL_LAZY_INDEX) kAdvapi32End,
    CORVANEL_SHELL32_FUNCTIONS(CORVANEL_LAZY_INDEX) kShell32End,
#undef CORVANEL_LAZY_INDEX
};

enum Library : unsigned { kUser32, kAdvapi32, kShell32 };

constexpr Library library_of(Function function) {
    return function < kUser32End ? kUser32 : function < kAdvapi32End ? kAdvapi32 : kShell32;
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

}  // namespace platform::lazy

// The function `name` of a lazily loaded library, typed as <windows.h>
// declares it, or null: each caller then fails as the system call fails.
#define LAZY(name)                                                                           \
    reinterpret_cast<decltype(&::name)>(                                                     \
        ::platform::lazy::function<::platform::lazy::library_of(::platform::lazy::k##name)>( \
            ::platform::lazy::k##name))
