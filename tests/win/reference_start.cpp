// The benchmarks' reference for a launch: a Windows program that does only
// what any launcher must, start one program with CreateProcessA and end
// without waiting for it. The time a launcher takes is compared with this
// program's.
//
//   reference_start.exe PROGRAM ARGUMENTS...
//
// PROGRAM (quoted when it holds blanks) is started with the command line that
// follows this program's own name, exactly as given, so the child gets the
// same command line a launcher would give it. Like the launcher it is a GUI
// program (no console) with no C runtime that imports kernel32 alone, passes
// its handles and environment on and starts the child in its own current
// folder. Exit status 0 when the child started, else the error code of
// CreateProcessA.
#include <windows.h>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The command line after the program's own name and the blanks after it.
char* command_tail(char* line) {
    bool quoted = false;
    for (; *line != '\0'; ++line) {
        if (*line == '"') quoted = !quoted;
        else if (!quoted && is_blank(*line)) break;
    }
    while (is_blank(*line)) ++line;
    return line;
}

UINT start(char* tail) {
    // The program's path: the first item of the tail, without its quotes.
    char program[MAX_PATH];
    const bool quoted = tail[0] == '"';
    const char* from = quoted ? tail + 1 : tail;
    unsigned length = 0;
    while (from[length] != '\0' && length + 1 < sizeof program) {
        const char c = from[length];
        if (quoted ? c == '"' : is_blank(c)) break;
        program[length] = c;
        ++length;
    }
    program[length] = '\0';

    STARTUPINFOA startup;
    RtlSecureZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child;
    if (!CreateProcessA(program, tail, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &child)) {
        return GetLastError();
    }
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return 0;
}

}  // namespace

extern "C" void __stdcall reference_entry() { ExitProcess(start(command_tail(GetCommandLineA()))); }
