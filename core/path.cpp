/*
 * Bounds paths by UTF-16 units and by buffer bytes; the _within forms check bytes alone.
 */
#include "core/path.h"

#include "config/capacities.h"
#include "core/text.h"
#include "platform/code_page.h"

namespace path {

int fits(const char* value) { return platform::utf16_length(value) <= kMaxPathUnits; }

int copy(char* path, const char* value) {
    return fits(value) && copy_within(path, value);
}

int append_within(char* path, const char* value) {
    return text::append(path, kPathCapacity, value);
}

int copy_within(char* path, const char* value) { return text::copy(path, kPathCapacity, value); }

int append(char* path, const char* value) {
    const uint32_t used = text::length(path);
    if (!append_within(path, value)) return 0;
    if (fits(path)) return 1;
    // Units can be counted only on the joined text, so one too long is cut back to its old end.
    path[used] = '\0';
    return 0;
}

uint32_t stem_length(const char* name) {
    uint32_t length = text::length(name);
    // Never tests index 0, so ".exe" gives 4, not an empty stem.
    for (uint32_t i = length; i > 1; --i) {
        if (name[i - 1] == '.') return i - 1;
    }
    return length;
}

}  // namespace path
