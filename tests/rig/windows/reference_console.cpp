// The benchmarks' reference for a console launch: a console program that
// does only what a console launcher must, start one program with
// CreateProcessA in its own console, wait for it and end with its status.
//
//   reference_console.exe PROGRAM ARGUMENTS...
//
// PROGRAM (quoted when it holds blanks) is started with the command line
// that follows this program's own name, exactly as given. Like the console
// launcher it has no C runtime, imports kernel32 alone, passes its handles
// and environment on and ignores console control events while it waits.
// Exit status: the child's, or the error code of CreateProcessA.
#include <windows.h>

#include "tests/rig/windows/reference_command.h"

namespace {

BOOL WINAPI ignore_event(DWORD) { return TRUE; }

UINT start_and_wait(char* tail) {
    SetConsoleCtrlHandler(ignore_event, TRUE);
    HANDLE child = reference::start_program(tail);
    if (child == nullptr) return GetLastError();
    WaitForSingleObject(child, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(child, &status);
    return status;
}

}  // namespace

extern "C" void __stdcall reference_entry() {
    ExitProcess(start_and_wait(reference::command_tail(GetCommandLineA())));
}
