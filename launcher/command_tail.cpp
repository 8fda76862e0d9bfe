/*
 * Walks one pointer past the program name; the result points into the caller's own buffer unless
 * the line is null.
 */
#include "launcher/command_tail.h"

namespace {

int is_blank_or_control(char c) {
    const auto code = static_cast<unsigned char>(c);
    // Code 0 is excluded so that skipping blanks stops at the terminator.
    return code >= 1 && code <= 32;
}

}  // namespace

const char* command_tail(const char* command_line) {
    if (command_line == nullptr) return "";
    const char* p = command_line;
    int quoted = 0;
    for (; *p != '\0'; ++p) {
        if (*p == '"') {
            quoted = !quoted;
        } else if (!quoted && is_blank_or_control(*p)) {
            break;
        }
    }
    while (is_blank_or_control(*p)) ++p;
    return p;
}
