#include "launcher/expand_variables.h"

#include "config/capacities.h"
#include "core/launch_state.h"
#include "core/text.h"
#include "platform/files.h"

namespace {

// 1 when `name` is `lower` in any letter case: `lower` holds letters alone,
// whose cases differ in bit 5 and which no other byte matches so.
int is_name(const char* name, const char* lower) {
    for (; *lower != '\0'; ++name, ++lower) {
        if ((*name | 0x20) != *lower) return 0;
    }
    return *name == '\0';
}

}  // namespace

int append_expanded(char* destination, uint32_t capacity, const char* source) {
    const LaunchState& state = launch_state();
    const uint32_t start = text::length(destination);
    uint32_t length = start;
    for (const char* at = source; *at != '\0';) {
        // What goes in next: `count` bytes of `piece`, then the source goes
        // on at `next`.
        const char* piece = at;
        uint32_t count = 1;
        const char* next = at + 1;
        if (*at == '%') {
            const char* close = next;
            while (*close != '\0' && *close != '%') ++close;
            const uint32_t name_length = static_cast<uint32_t>(close - next);
            if (*close == '%') {
                next = close + 1;
                // As written, unless something below replaces it; %% is
                // one % of the two.
                count = name_length == 0 ? 1 : name_length + 2;
            }
            if (*close == '%' && name_length != 0 && name_length < kTitleCapacity) {
                char name[kTitleCapacity];
                name[0] = '\0';
                text::append_bytes(name, sizeof name, at + 1, name_length);
                if (is_name(name, "exedir") || is_name(name, "exefile")) {
                    piece = state.launcher_path;
                    count = (name[3] | 0x20) == 'd' ? static_cast<uint32_t>(state.last_backslash)
                                                    : text::length(piece);
                } else {
                    // The value is read straight into its place.
                    const uint32_t room = capacity - length;
                    const uint32_t got =
                        platform::get_environment_variable(name, destination + length, room);
                    if (got >= room) {
                        destination[start] = '\0';
                        return 0;
                    }
                    if (got != 0) {
                        length += got;
                        at = next;
                        continue;
                    }
                }
            }
        }
        if (length + count >= capacity) {
            destination[start] = '\0';
            return 0;
        }
        text::move(destination + length, piece, count);
        length += count;
        at = next;
    }
    destination[length] = '\0';
    return 1;
}
