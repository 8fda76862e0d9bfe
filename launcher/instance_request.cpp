#include "launcher/instance_request.h"

namespace {

int is_blank(char c) { return c == ' ' || c == '\t'; }

// One byte more, within the capacity.
int put(Request& request, char c) {
    if (request.length >= request.capacity) return 0;
    request.bytes[request.length++] = c;
    return 1;
}

// The argument that starts at `from`: its bytes and its NUL put into the
// request; gives where it ends (a blank, or the tail's NUL), or null when it
// does not fit.
const char* put_argument(Request& request, const char* from) {
    int quoted = 0;
    while (*from != '\0' && (quoted || !is_blank(*from))) {
        if (*from == '\\') {
            uint32_t backslashes = 0;
            while (*from == '\\') ++backslashes, ++from;
            const int before_quote = *from == '"';
            for (uint32_t i = before_quote ? backslashes / 2 : backslashes; i > 0; --i)
                if (!put(request, '\\')) return nullptr;
            if (before_quote && backslashes % 2 == 1) {
                if (!put(request, '"')) return nullptr;
                ++from;
            }
        } else if (*from == '"') {
            if (quoted && from[1] == '"') {
                if (!put(request, '"')) return nullptr;
                from += 2;
            } else {
                quoted = !quoted;
                ++from;
            }
        } else {
            if (!put(request, *from)) return nullptr;
            ++from;
        }
    }
    return put(request, '\0') ? from : nullptr;
}

// Puts the request back to `length` bytes: gives 0, for a refusal.
int refuse(Request& request, uint32_t length) {
    request.length = length;
    return 0;
}

}  // namespace

int append_request_field(Request& request, const char* field) {
    const uint32_t start = request.length;
    for (; *field != '\0'; ++field) {
        if (!put(request, *field)) return refuse(request, start);
    }
    return put(request, '\0') ? 1 : refuse(request, start);
}

int append_request_arguments(Request& request, const char* command_tail) {
    const uint32_t start = request.length;
    const char* at = command_tail;
    for (;;) {
        while (is_blank(*at)) ++at;
        if (*at == '\0') return 1;
        at = put_argument(request, at);
        if (at == nullptr) return refuse(request, start);
    }
}
