// The test rig's driver: starts a launcher as a user would, answers every
// message box it shows, and reports what happened as JSON.
//
//   driver.exe JOB
//   driver.exe --hold
//   driver.exe --wait-for TIMEOUT_MS PID [PID ...]
//
// With --wait-for it waits until each process PID has ended and exits with 0
// (a PID that no process has any more counts as ended), or with 1 if one
// still runs once TIMEOUT_MS have passed.
//
// With --hold it only stays (until it is ended) as a client of the prefix's
// desktop: Wine ends the desktop process a while after its last client has
// gone and starting it again costs a quarter of a second per launch.
//
// JOB is a file of fields, each written as a name, a blank, the value's
// length in bytes, a line feed, then exactly that many bytes and a line feed,
// so that any command line (blanks, quotes, control characters) comes
// through untouched:
//
//   application   the program file to start (CreateProcessA's application
//                 name); empty: taken from the command line
//   command_line  the command line the program gets
//   folder        the folder it starts in; empty: the driver's own
//   timeout_ms    how long the launcher may run before it is ended (decimal)
//   box_delay_ms  how long each message box stays open before OK (decimal)
//   output        the file that receives the JSON report
//   wide          "1": application, command_line and folder are UTF-8 and the
//                 program is started with CreateProcessW, for names that the
//                 ANSI code page cannot hold; the message boxes are then read
//                 as UTF-16 and reported in UTF-8
//   streams       "1": the program's standard input, output and error are
//                 pipes (STARTF_USESTDHANDLES): `input` is written into the
//                 first and it is closed, and what comes out of the other two
//                 is written to the files `stdout` and `stderr`
//   ctrl_c_after  a file name: once that file exists, send Ctrl+C to the
//                 console (GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) and
//                 report whether the call succeeded as "ctrl_c_sent"
//   ctrl_break    "1": send Ctrl+Break instead
//
// A message box is a window of class "#32770" of the launcher's process. It
// is read once it is visible and its text is set (the system sets the
// caption first), then closed with WM_COMMAND/IDOK; the next box is looked
// for only after that one has gone.
//
// The report: {"started", "error" (CreateProcessA's code), "pid", "messages":
// [{"caption", "text", "time_ms", "shown_tick", "closed_tick",
// "closed_by_itself" (gone before the driver pressed OK)}],
// "exit_status" (all 32 bits), "timed_out", "run_ms", "cpu_ms"}. The ticks
// are GetTickCount values, comparable with the other programs' records.
// Texts are bytes, as the rig's records write them.
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/rig/windows/record.h"

namespace {

struct Job {
    std::string application;
    std::string command_line;
    std::string folder;
    DWORD timeout_ms = 10000;
    DWORD box_delay_ms = 0;
    std::string output;
    bool wide = false;
    bool streams = false;
    std::string input;
    std::string stdout_file;
    std::string stderr_file;
    std::string ctrl_c_after;
    bool ctrl_break = false;
};

struct Message {
    std::string caption;
    std::string text;
    double time_ms;
    DWORD shown_tick;
    DWORD closed_tick;
    bool closed_by_itself;
};

bool read_file(const std::string& path, std::string* bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        bytes->append(buffer, got);
    }
    CloseHandle(file);
    return true;
}

bool parse_job(const std::string& bytes, Job* job) {
    std::map<std::string, std::string> fields;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t blank = bytes.find(' ', at);
        size_t line_end = bytes.find('\n', at);
        if (blank == std::string::npos || line_end == std::string::npos || blank > line_end) {
            return false;
        }
        std::string name = bytes.substr(at, blank - at);
        size_t length = strtoul(bytes.substr(blank + 1, line_end - blank - 1).c_str(), nullptr, 10);
        if (line_end + 1 + length >= bytes.size() + 1) return false;
        fields[name] = bytes.substr(line_end + 1, length);
        at = line_end + 1 + length + 1;
    }
    job->application = fields["application"];
    job->command_line = fields["command_line"];
    job->folder = fields["folder"];
    if (!fields["timeout_ms"].empty())
        job->timeout_ms = strtoul(fields["timeout_ms"].c_str(), nullptr, 10);
    if (!fields["box_delay_ms"].empty()) {
        job->box_delay_ms = strtoul(fields["box_delay_ms"].c_str(), nullptr, 10);
    }
    job->output = fields["output"];
    job->wide = fields["wide"] == "1";
    job->streams = fields["streams"] == "1";
    job->input = fields["input"];
    job->stdout_file = fields["stdout"];
    job->stderr_file = fields["stderr"];
    job->ctrl_c_after = fields["ctrl_c_after"];
    job->ctrl_break = fields["ctrl_break"] == "1";
    return !job->output.empty();
}

double now_ms() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct BoxSearch {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK match_box(HWND window, LPARAM extra) {
    auto* search = reinterpret_cast<BoxSearch*>(extra);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != search->pid) return TRUE;
    char class_name[16];
    if (GetClassNameA(window, class_name, sizeof class_name) == 0) return TRUE;
    if (strcmp(class_name, "#32770") != 0) return TRUE;
    search->found = window;
    return FALSE;
}

// A message box of the process that is shown and filled in, or null.
HWND ready_box(DWORD pid) {
    BoxSearch search = {pid, nullptr};
    EnumWindows(match_box, reinterpret_cast<LPARAM>(&search));
    HWND box = search.found;
    if (box == nullptr || !IsWindowVisible(box)) return nullptr;
    char text[8];
    if (GetDlgItemTextA(box, 0xFFFF, text, sizeof text) == 0) return nullptr;
    return box;
}

std::string utf8(const std::wstring& text) {
    int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                     nullptr, 0, nullptr, nullptr);
    std::string out(length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length,
                        nullptr, nullptr);
    return out;
}

std::string wide_text(HWND window) {
    int length = window != nullptr ? GetWindowTextLengthW(window) : 0;
    std::wstring text(length + 1, L'\0');
    int got = window != nullptr ? GetWindowTextW(window, text.data(), length + 1) : 0;
    text.resize(got > 0 ? got : 0);
    return utf8(text);
}

std::string window_text(HWND window) {
    int length = GetWindowTextLengthA(window);
    std::string text(length + 1, '\0');
    int got = GetWindowTextA(window, text.data(), length + 1);
    text.resize(got > 0 ? got : 0);
    return text;
}

std::string box_text(HWND box) {
    HWND item = GetDlgItem(box, 0xFFFF);
    std::string text(item != nullptr ? GetWindowTextLengthA(item) + 1 : 1, '\0');
    UINT got = GetDlgItemTextA(box, 0xFFFF, text.data(), static_cast<int>(text.size()));
    text.resize(got);
    return text;
}

double filetime_ms(const FILETIME& time) {
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    return static_cast<double>(value.QuadPart) / 10000.0;
}

std::string number(double value) {
    char text[64];
    snprintf(text, sizeof text, "%.3f", value);
    return text;
}

std::string report(const Job& job, bool started, DWORD error, DWORD pid,
                   const std::vector<Message>& messages, DWORD exit_status, bool timed_out,
                   double run_ms, double cpu_ms) {
    std::string out = "{\"started\":" + std::string(started ? "true" : "false");
    out += ",\"error\":" + std::to_string(error);
    out += ",\"pid\":" + std::to_string(pid);
    out += ",\"command_line\":" + record::quote(job.command_line);
    out += ",\"messages\":[";
    for (size_t i = 0; i < messages.size(); ++i) {
        if (i > 0) out += ",";
        out += "{\"caption\":" + record::quote(messages[i].caption) +
               ",\"text\":" + record::quote(messages[i].text) +
               ",\"time_ms\":" + number(messages[i].time_ms) +
               ",\"shown_tick\":" + std::to_string(messages[i].shown_tick) +
               ",\"closed_tick\":" + std::to_string(messages[i].closed_tick) +
               ",\"closed_by_itself\":" + (messages[i].closed_by_itself ? "true" : "false") + "}";
    }
    out += "],\"exit_status\":" + std::to_string(exit_status);
    out += ",\"timed_out\":" + std::string(timed_out ? "true" : "false");
    out += ",\"run_ms\":" + number(run_ms);
    out += ",\"cpu_ms\":" + number(cpu_ms) + "}";
    return out;
}

bool write_report(const std::string& path, const std::string& text) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == text.size();
}

// The program's ends of the three pipes, and the threads that copy what
// comes out of two of them into their files.
struct Streams {
    HANDLE child_ends[3] = {};
    HANDLE copiers[2] = {};
};

struct Copy {
    HANDLE from;
    std::string file;
};

DWORD WINAPI copy_to_file(void* argument) {
    Copy* copy = static_cast<Copy*>(argument);
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(copy->from, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(copy->from);
    write_report(copy->file, bytes);
    delete copy;
    return 0;
}

bool open_streams(const Job& job, Streams* streams) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE ours[3];
    for (int i = 0; i < 3; ++i) {
        HANDLE read_end, write_end;
        if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return false;
        streams->child_ends[i] = i == 0 ? read_end : write_end;
        ours[i] = i == 0 ? write_end : read_end;
        SetHandleInformation(ours[i], HANDLE_FLAG_INHERIT, 0);
    }
    DWORD written = 0;
    if (!job.input.empty())
        WriteFile(ours[0], job.input.data(), static_cast<DWORD>(job.input.size()), &written,
                  nullptr);
    CloseHandle(ours[0]);
    const std::string files[2] = {job.stdout_file, job.stderr_file};
    for (int i = 0; i < 2; ++i)
        streams->copiers[i] =
            CreateThread(nullptr, 0, copy_to_file, new Copy{ours[i + 1], files[i]}, 0, nullptr);
    return true;
}

Streams g_streams;

void use_streams(STARTUPINFOA* startup) {
    startup->dwFlags |= STARTF_USESTDHANDLES;
    startup->hStdInput = g_streams.child_ends[0];
    startup->hStdOutput = g_streams.child_ends[1];
    startup->hStdError = g_streams.child_ends[2];
}

BOOL start_ansi(const Job& job, PROCESS_INFORMATION* child) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (job.streams) use_streams(&startup);
    std::string command_line = job.command_line;
    return CreateProcessA(job.application.empty() ? nullptr : job.application.c_str(),
                          command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                          job.folder.empty() ? nullptr : job.folder.c_str(), &startup, child);
}

std::wstring utf16(const std::string& text) {
    int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(length, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
    return out;
}

BOOL start_wide(const Job& job, PROCESS_INFORMATION* child) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (job.streams) {
        startup.dwFlags |= STARTF_USESTDHANDLES;
        startup.hStdInput = g_streams.child_ends[0];
        startup.hStdOutput = g_streams.child_ends[1];
        startup.hStdError = g_streams.child_ends[2];
    }
    std::wstring application = utf16(job.application);
    std::wstring command_line = utf16(job.command_line);
    std::wstring folder = utf16(job.folder);
    return CreateProcessW(application.empty() ? nullptr : application.c_str(), command_line.data(),
                          nullptr, nullptr, TRUE, 0, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &startup, child);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "--hold") == 0) {
        GetDesktopWindow();
        for (;;) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        }
    }
    if (argc >= 3 && strcmp(argv[1], "--wait-for") == 0) {
        const DWORD deadline = GetTickCount() + strtoul(argv[2], nullptr, 10);
        for (int i = 3; i < argc; ++i) {
            HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, strtoul(argv[i], nullptr, 10));
            if (process == nullptr) continue;
            const DWORD now = GetTickCount();
            const DWORD left = static_cast<LONG>(deadline - now) > 0 ? deadline - now : 0;
            DWORD waited = WaitForSingleObject(process, left);
            CloseHandle(process);
            if (waited != WAIT_OBJECT_0) return 1;
        }
        return 0;
    }
    if (argc != 2) {
        fprintf(stderr, "usage: driver JOB | --hold | --wait-for TIMEOUT_MS PID...\n");
        return 2;
    }
    std::string bytes;
    Job job;
    if (!read_file(argv[1], &bytes) || !parse_job(bytes, &job)) {
        fprintf(stderr, "driver: cannot read the job %s\n", argv[1]);
        return 2;
    }

    if (job.streams && !open_streams(job, &g_streams)) {
        fprintf(stderr, "driver: cannot make the pipes\n");
        return 2;
    }
    // Ctrl+C goes to the processes of one console: the driver makes one,
    // which the program inherits.
    if (!job.ctrl_c_after.empty()) {
        // Wine's console for a program started from the host takes no
        // control events; a console of the driver's own does.
        FreeConsole();
        AllocConsole();
    }
    PROCESS_INFORMATION child = {};
    double start = now_ms();
    BOOL started = job.wide ? start_wide(job, &child) : start_ansi(job, &child);
    if (!started) {
        DWORD error = GetLastError();
        write_report(job.output, report(job, false, error, 0, {}, 0, false, 0, 0));
        return 0;
    }
    CloseHandle(child.hThread);
    // Only the program holds its ends now: the copies end when it and its
    // children have closed theirs.
    if (job.streams)
        for (HANDLE end : g_streams.child_ends) CloseHandle(end);

    std::vector<Message> messages;
    bool timed_out = false;
    int ctrl_c_sent = -1;  // not asked for
    for (;;) {
        double passed = now_ms() - start;
        if (passed >= job.timeout_ms) {
            timed_out = true;
            break;
        }
        if (!job.ctrl_c_after.empty() && ctrl_c_sent < 0 &&
            GetFileAttributesA(job.ctrl_c_after.c_str()) != INVALID_FILE_ATTRIBUTES)
            // The driver shares the console and keeps out of the event itself.
            ctrl_c_sent = SetConsoleCtrlHandler(nullptr, TRUE) &&
                                  GenerateConsoleCtrlEvent(
                                      job.ctrl_break ? CTRL_BREAK_EVENT : CTRL_C_EVENT, 0)
                              ? 1
                              : 0;
        if (WaitForSingleObject(child.hProcess, 5) == WAIT_OBJECT_0) break;
        HWND box = ready_box(child.dwProcessId);
        if (box == nullptr) continue;
        if (job.wide) {
            messages.push_back({wide_text(box), wide_text(GetDlgItem(box, 0xFFFF)),
                                now_ms() - start, GetTickCount(), 0, false});
        } else {
            messages.push_back(
                {window_text(box), box_text(box), now_ms() - start, GetTickCount(), 0, false});
        }
        // The box stays open for the delay, unless something closes it first.
        for (DWORD held = GetTickCount(); GetTickCount() - held < job.box_delay_ms;) {
            if (!IsWindow(box)) {
                messages.back().closed_by_itself = true;
                break;
            }
            Sleep(10);
        }
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
        while (IsWindow(box) && now_ms() - start < job.timeout_ms) {
            if (WaitForSingleObject(child.hProcess, 1) == WAIT_OBJECT_0) break;
        }
        messages.back().closed_tick = GetTickCount();
    }
    if (timed_out) {
        TerminateProcess(child.hProcess, 0xDEAD);
        WaitForSingleObject(child.hProcess, 5000);
    }
    double run_ms = now_ms() - start;

    DWORD exit_status = 0;
    GetExitCodeProcess(child.hProcess, &exit_status);
    FILETIME created, ended, kernel, user;
    double cpu_ms = 0;
    if (GetProcessTimes(child.hProcess, &created, &ended, &kernel, &user)) {
        cpu_ms = filetime_ms(kernel) + filetime_ms(user);
    }
    CloseHandle(child.hProcess);
    if (job.streams) WaitForMultipleObjects(2, g_streams.copiers, TRUE, 10000);
    std::string text =
        report(job, true, 0, child.dwProcessId, messages, exit_status, timed_out, run_ms, cpu_ms);
    if (ctrl_c_sent >= 0)
        text.insert(text.size() - 1,
                    ",\"ctrl_c_sent\":" + std::string(ctrl_c_sent ? "true" : "false"));
    bool written = write_report(job.output, text);
    return written ? 0 : 3;
}
