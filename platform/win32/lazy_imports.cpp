#include "platform/win32/lazy_imports.h"

namespace platform::lazy {

namespace {

enum Library : unsigned { kUser32, kAdvapi32, kShell32 };

// Each library's file name, then the names of its functions in the order of
// Function, one after the other; an empty name ends the library.
#define CORVANEL_LAZY_NAME(name) #name "\0"
const char kUser32Names[] = "user32.dll\0" CORVANEL_USER32_FUNCTIONS(CORVANEL_LAZY_NAME);
const char kAdvapi32Names[] = "advapi32.dll\0" CORVANEL_ADVAPI32_FUNCTIONS(CORVANEL_LAZY_NAME);
const char kShell32Names[] = "shell32.dll\0" CORVANEL_SHELL32_FUNCTIONS(CORVANEL_LAZY_NAME);
#undef CORVANEL_LAZY_NAME

// The slot of each function, with one unused slot at each library's end.
void* g_functions[kShell32End];
int g_loaded[3];  // per library: 0 not tried yet, 1 every function found, -1 failed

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

int load(Library library) {
    static const char* const kNames[] = {kUser32Names, kAdvapi32Names, kShell32Names};
    static const unsigned kFirst[] = {0, kUser32End + 1, kAdvapi32End + 1};
    const char* names = kNames[library];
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

}  // namespace

void* function(Function function) {
    const auto library = static_cast<Library>((function > kUser32End) + (function > kAdvapi32End));
    int& loaded = g_loaded[library];
    if (loaded == 0) loaded = load(library) ? 1 : -1;
    return loaded > 0 ? g_functions[function] : nullptr;
}

}  // namespace platform::lazy
