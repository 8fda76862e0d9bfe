#include "core/text.h"

namespace text {

void fill(void* destination, uint8_t value, size_t count) {
    // Volatile stores must all happen, so the compiler cannot drop the loop or turn it into a
    // memset call.
    auto* out = static_cast<volatile uint8_t*>(destination);
    for (size_t i = 0; i < count; ++i) out[i] = value;
}

void move(void* destination, const void* source, size_t count) {
    auto* out = static_cast<uint8_t*>(destination);
    const auto* in = static_cast<const uint8_t*>(source);
    // The direction keeps overlapping ranges intact: with out one byte after in, a forward loop
    // would smear the first byte over the rest.
    if (out < in) {
        for (size_t i = 0; i < count; ++i) out[i] = in[i];
    } else {
        for (size_t i = count; i > 0; --i) out[i - 1] = in[i - 1];
    }
}

uint32_t length(const char* value) {
    uint32_t n = 0;
    while (value[n] != '\0') ++n;
    return n;
}

int copy(char* destination, uint32_t capacity, const char* value) {
    uint32_t n = length(value);
    if (n >= capacity) return 0;
    move(destination, value, n + 1);
    return 1;
}

int append_bytes(char* destination, uint32_t capacity, const char* value, uint32_t count) {
    uint32_t used = length(destination);
    // The first test keeps the unsigned subtraction from wrapping. With capacity 8 and used 5,
    // count 2 fits but 3 leaves no byte for the NUL.
    if (used >= capacity || count >= capacity - used) return 0;
    move(destination + used, value, count);
    destination[used + count] = '\0';
    return 1;
}

int append(char* destination, uint32_t capacity, const char* value) {
    return append_bytes(destination, capacity, value, length(value));
}

int compare(const char* left, const char* right) {
    const auto* a = reinterpret_cast<const uint8_t*>(left);
    const auto* b = reinterpret_cast<const uint8_t*>(right);
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<int>(*a) - static_cast<int>(*b);
}

const char* find(const char* haystack, const char* needle) {
    for (const char* start = haystack;; ++start) {
        uint32_t i = 0;
        while (needle[i] != '\0' && start[i] == needle[i]) ++i;
        // Tested before the haystack's end, so an empty needle matches even an empty haystack.
        if (needle[i] == '\0') return start;
        if (*start == '\0') return nullptr;
    }
}

int contains(const char* haystack, const char* needle) { return find(haystack, needle) != nullptr; }

int file_name_has_dot(const char* path) {
    int dot = 0;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/') {
            // Dots in folder names do not count: "a.b/c" gives 0.
            dot = 0;
        } else if (*p == '.') {
            dot = 1;
        }
    }
    return dot;
}

int is_absolute_path(const char* path) {
    const char first = path[0];
    const int drive_letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    return (drive_letter && path[1] == ':') || first == '\\' || first == '/';
}

namespace {
int is_separator(char c) { return c == '\\' || c == '/'; }
}  // namespace

// A drive-relative "C:x", a rooted "\x" and a relative "x" all depend on a
// current folder, which whoever starts the launcher chooses. A UNC path
// depends on none. The device forms "\\?\" and "\\.\" are refused: no
// installer writes them, and they hand the rest of the path to the system
// unparsed, so that the joins made on it are no longer the paths they look.
int is_fully_absolute_path(const char* path) {
    const char letter = static_cast<char>(path[0] | 0x20);
    if (letter >= 'a' && letter <= 'z' && path[1] == ':') return is_separator(path[2]);
    return is_separator(path[0]) && is_separator(path[1]) && path[2] != '\0' &&
           !is_separator(path[2]) && !((path[2] == '?' || path[2] == '.') && is_separator(path[3]));
}

}  // namespace text
