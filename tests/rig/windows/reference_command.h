// What the benchmarks' reference programs share: the command line after
// their own name, and the program it names first.
#pragma once

#include <windows.h>

namespace reference {

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The command line after the program's own name and the blanks after it.
inline char* command_tail(char* line) {
    bool quoted = false;
    for (; *line != '\0'; ++line) {
        if (*line == '"')
            quoted = !quoted;
        else if (!quoted && is_blank(*line))
            break;
    }
    while (is_blank(*line)) ++line;
    return line;
}

// The first item of the tail, without its quotes, into `program` (MAX_PATH).
inline void first_program(const char* tail, char* program) {
    const bool quoted = tail[0] == '"';
    const char* from = quoted ? tail + 1 : tail;
    unsigned length = 0;
    while (from[length] != '\0' && length + 1 < MAX_PATH) {
        const char c = from[length];
        if (quoted ? c == '"' : is_blank(c)) break;
        program[length] = c;
        ++length;
    }
    program[length] = '\0';
}

// Starts the program the tail names first with the whole tail as its
// command line, handles inherited, in this program's folder and environment:
// the child's process handle (its thread's closed), or null with the error
// code in GetLastError.
inline HANDLE start_program(char* tail) {
    char program[MAX_PATH];
    first_program(tail, program);
    STARTUPINFOA startup;
    RtlSecureZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child;
    if (!CreateProcessA(program, tail, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &child)) {
        return nullptr;
    }
    CloseHandle(child.hThread);
    return child.hProcess;
}

}  // namespace reference
