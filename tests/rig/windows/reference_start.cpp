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

#include "tests/rig/windows/reference_command.h"

namespace {

UINT start(char* tail) {
    HANDLE child = reference::start_program(tail);
    if (child == nullptr) return GetLastError();
    CloseHandle(child);
    return 0;
}

}  // namespace

extern "C" void __stdcall reference_entry() {
    ExitProcess(start(reference::command_tail(GetCommandLineA())));
}
