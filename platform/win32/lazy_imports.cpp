#include "platform/win32/lazy_imports.h"

#include <stdint.h>

namespace platform::lazy {

namespace {

// Each library's file name, then the names of its functions in the order of
// Function, one after the other; an empty name ends the library.
#define CORVANEL_LAZY_NAME(name) #name "\0"
constexpr char kUser32Names[] = "user32.dll\0" CORVANEL_USER32_FUNCTIONS(CORVANEL_LAZY_NAME);
constexpr char kAdvapi32Names[] = "advapi32.dll\0" CORVANEL_ADVAPI32_FUNCTIONS(CORVANEL_LAZY_NAME);
constexpr char kShell32Names[] = "shell32.dll\0" CORVANEL_SHELL32_FUNCTIONS(CORVANEL_LAZY_NAME);
constexpr char kGdi32Names[] = "gdi32.dll\0" CORVANEL_GDI32_FUNCTIONS(CORVANEL_LAZY_NAME);
constexpr char kShcoreNames[] = "shcore.dll\0" CORVANEL_SHCORE_FUNCTIONS(CORVANEL_LAZY_NAME);
constexpr char kUser32DpiNames[] = "user32.dll\0" CORVANEL_USER32_DPI_FUNCTIONS(CORVANEL_LAZY_NAME);
#undef CORVANEL_LAZY_NAME
constexpr const char* kNames[] = {kUser32Names, kAdvapi32Names, kShell32Names,
                                  kGdi32Names,  kShcoreNames,   kUser32DpiNames};

// The slot of each function, with one unused slot at each library's end.
void* g_functions[kUser32DpiEnd];
// Per library: 0 not tried yet, 1 every function found, -1 failed.
int g_loaded[sizeof kNames / sizeof kNames[0]];

const char* skip(const char* name) {
    while (*name != '\0') ++name;
    return name + 1;
}

// Looks up every function named after the library's file name.
int resolve(HMODULE module, const char* names, unsigned first) {
    if (module == nullptr) return 0;
    unsigned slot = first;
    for (const char* name = skip(names); *name != '\0'; name = skip(name)) {
        FARPROC found = GetProcAddress(module, name);
        if (found == nullptr) return 0;
        g_functions[slot++] = reinterpret_cast<void*>(found);
    }
    return 1;
}

int load(Library library, const char* names) {
    static const uint8_t kFirst[] = {first_of(kUser32), first_of(kAdvapi32), first_of(kShell32),
                                     first_of(kGdi32),  first_of(kShcore),   first_of(kUser32Dpi)};
    // The registry functions are kernel32's own on current systems (advapi32
    // only passes them on); advapi32, and what it loads, is needed on older
    // ones alone.
    if (library == kAdvapi32 && resolve(GetModuleHandleA("kernel32"), names, kFirst[library])) {
        return 1;
    }
    // From the system folder alone; a system that cannot be told so (it
    // refuses the flag) searches as it does.
    HMODULE module = LoadLibraryExA(names, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) module = LoadLibraryExA(names, nullptr, 0);
    return resolve(module, names, kFirst[library]);
}

// The work of every library's entry, once.
__attribute__((noinline)) void* find(Function function, Library library, const char* names) {
    int& loaded = g_loaded[library];
    if (loaded == 0) loaded = load(library, names) ? 1 : -1;
    return loaded > 0 ? g_functions[function] : nullptr;
}

}  // namespace

template <Library library>
void* function(Function function) {
    return find(function, library, kNames[library]);
}

template <Library library>
void* const* slots() {
    constexpr unsigned first = first_of(library);
    return find(static_cast<Function>(first), library, kNames[library]) ? &g_functions[first]
                                                                         : nullptr;
}
template void* const* slots<kUser32>();
template void* const* slots<kGdi32>();
template void* function<kUser32>(Function);
template void* function<kAdvapi32>(Function);
template void* function<kShell32>(Function);
template void* function<kGdi32>(Function);
template void* function<kShcore>(Function);
template void* function<kUser32Dpi>(Function);

}  // namespace platform::lazy
