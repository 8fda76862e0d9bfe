// Starts several programs at the same moment and reports how each ended.
//
//   start_together.exe [--numbered] <timeout ms> <program> [<program> ...]
//
// Every program is created suspended, then all are resumed one right after
// the other, so that they run their first steps side by side. For each
// program, in the order given, one line is printed:
//   <index> exit <status>     it ended with that status
//   <index> timeout [<box>]   it was still running at the time-out (ended
//                             here, since a launcher showing a message box
//                             would wait for ever); <box> is the caption and
//                             text of a message box it had open, as
//                             "caption: text" with line feeds shown as |
//   <index> failed <error>    it could not be created
// With --numbered each program gets its index as its one argument, so that
// what each one did can be told apart. With --move-before-resume FROM TO
// the file FROM is renamed TO once every program is created and before any
// is resumed (a line "moved" or "not moved <error>" comes first): a
// suspended program has loaded none of the libraries it imports. The
// status of start_together itself is 0 when every program was created.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

namespace {

struct BoxSearch {
    DWORD process_id;
    char found[1024];
};

BOOL CALLBACK find_box(HWND window, LPARAM context) {
    BoxSearch* search = reinterpret_cast<BoxSearch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char class_name[16];
    if (owner != search->process_id || !GetClassNameA(window, class_name, sizeof class_name) ||
        lstrcmpA(class_name, "#32770") != 0) {
        return TRUE;
    }
    char caption[256] = "";
    char text[700] = "";
    GetWindowTextA(window, caption, sizeof caption);
    GetDlgItemTextA(window, 0xFFFF, text, sizeof text);  // the box's static text
    for (char* c = text; *c != '\0'; ++c) {
        if (*c == '\n') *c = '|';
    }
    snprintf(search->found, sizeof search->found, " %s: %s", caption, text);
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    const int numbered = argc > 1 && strcmp(argv[1], "--numbered") == 0;
    if (numbered) {
        --argc;
        ++argv;
    }
    const char* move_from = nullptr;
    const char* move_to = nullptr;
    if (argc > 3 && strcmp(argv[1], "--move-before-resume") == 0) {
        move_from = argv[2];
        move_to = argv[3];
        argc -= 3;
        argv += 3;
    }
    if (argc < 3 || argc - 2 > MAXIMUM_WAIT_OBJECTS) {
        fprintf(stderr,
                "usage: start_together [--numbered] [--move-before-resume <from> <to>] "
                "<timeout ms> <program>...\n");
        return 2;
    }
    const DWORD timeout = strtoul(argv[1], nullptr, 10);
    const int count = argc - 2;
    PROCESS_INFORMATION started[MAXIMUM_WAIT_OBJECTS] = {};
    DWORD create_error[MAXIMUM_WAIT_OBJECTS] = {};
    int all_created = 1;

    for (int i = 0; i < count; ++i) {
        char command_line[MAX_PATH + 16];
        if (numbered) {
            snprintf(command_line, sizeof command_line, "\"%s\" %d", argv[i + 2], i);
        } else {
            snprintf(command_line, sizeof command_line, "\"%s\"", argv[i + 2]);
        }
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        if (!CreateProcessA(argv[i + 2], command_line, nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                            nullptr, nullptr, &startup, &started[i])) {
            create_error[i] = GetLastError();
            all_created = 0;
        }
    }
    if (move_from != nullptr) {
        if (MoveFileA(move_from, move_to)) {
            printf("moved\n");
        } else {
            printf("not moved %lu\n", GetLastError());
        }
    }
    for (int i = 0; i < count; ++i) {
        if (started[i].hThread != nullptr) ResumeThread(started[i].hThread);
    }

    const DWORD deadline = GetTickCount() + timeout;
    for (int i = 0; i < count; ++i) {
        if (started[i].hProcess == nullptr) {
            printf("%d failed %lu\n", i, create_error[i]);
            continue;
        }
        DWORD now = GetTickCount();
        DWORD left = static_cast<LONG>(deadline - now) > 0 ? deadline - now : 0;
        if (WaitForSingleObject(started[i].hProcess, left) == WAIT_OBJECT_0) {
            DWORD status = 0;
            GetExitCodeProcess(started[i].hProcess, &status);
            printf("%d exit %lu\n", i, status);
        } else {
            BoxSearch search = {started[i].dwProcessId, ""};
            EnumWindows(find_box, reinterpret_cast<LPARAM>(&search));
            TerminateProcess(started[i].hProcess, 255);
            printf("%d timeout%s\n", i, search.found);
        }
        CloseHandle(started[i].hThread);
        CloseHandle(started[i].hProcess);
    }
    fflush(stdout);
    return all_created ? 0 : 1;
}
