// A stand-in for the Java runtime's javaw.exe, and, built as a console
// program (java_standin.exe), for java.exe. It records how it was started
// and then does what the test asks, through environment variables (the
// launcher passes its environment on to the child):
//
//   STANDIN_RECORD           file to append the record line to; unset: this
//                            program's own path followed by ".jsonl"
//   STANDIN_WINDOW_DELAY_MS  with STANDIN_WINDOW_TITLE: wait this long first
//   STANDIN_WINDOW_TITLE     open a visible top-level window with this title
//   STANDIN_WINDOW_CLASS     open it (titled as above, else untitled) of this
//                            window class, as a borderless popup, as the
//                            runtime's own splash window is (class
//                            JavaSplash, no title)
//   STANDIN_SLEEP_MS         then stay this long (handling the window's
//                            messages)
//   STANDIN_EXIT             then end with this status (decimal or 0x...;
//                            default 0)
//   STANDIN_COUNTER          a file to which each start adds one line: the
//                            starts of a whole test, across launches
//   STANDIN_EXIT_RUNS        with STANDIN_COUNTER: only the first this many
//                            starts end with STANDIN_EXIT, later ones with 0
//
// and, as an application that takes what later launches hand over (the
// single instance), instead of the plain stay:
//
//   STANDIN_INSTANCE         "take": while it stays, take each request in
//                            the folder that -Dcorvanel.instance.dir= names
//                            on its command line as an application does
//                            (claim it by renaming, read it, delete it) and
//                            append a line {"pid", "read_error", "size",
//                            "fields"} to
//                            STANDIN_DELIVERIES; "hung": take none
//   STANDIN_STOP_FILE        stop staying once this file exists
//   STANDIN_TERMINATE        end by TerminateProcess, as a killed process
//                            ends, instead of ExitProcess
//
// and, for the console runtime, before the window:
//
//   STANDIN_STDOUT_HEX       write these bytes (hex) to standard output
//   STANDIN_ECHO_INPUT       copy standard input to standard output, to its end
//   STANDIN_STDERR_HEX       write these bytes (hex) to standard error
//   STANDIN_CTRL_C_EXIT      end with this status on Ctrl+C or Ctrl+Break,
//                            after a record line {"event":"ctrl_c"} (or
//                            "ctrl_break"): what a runtime's shutdown hooks do
//   STANDIN_READY_FILE       create this file once all the above is done
//
// A program the service manager starts gets the manager's environment, not
// the test's: lines NAME=VALUE in a file beside the program, its own path
// followed by ".env", are set first, as though they came with it.
//
// The record is one JSON line: the command line exactly as GetCommandLineA
// gives it and as GetCommandLineW gives it (in UTF-8), the program's own
// path, its current folder, the drive records ("=C:" and the like) it
// inherited, its process id, the ANSI code page, its width (it is built
// for 32 and for 64 bits), the file names of its parent and grandparent
// processes (a service's child has the service's program and services.exe),
// whether it has a console window and the file type of its standard output
// (1 a file, 2 a character device, 3 a pipe).
//
// Like a real runtime's javaw.exe it imports jli.dll (tests/rig/windows/runtime),
// which the loader must find for it to start at all, takes the runtime home
// from jli.dll (the parent of its own folder), and loads java.dll by bare
// name once it runs. The record gives the file each library came from, and
// the home ("later_error" the error code when java.dll could not be loaded).
#include <windows.h>
#include <tlhelp32.h>

#include <string>

#include "tests/rig/windows/record.h"
#include "tests/rig/windows/runtime/standin_library.h"

namespace {

std::string drive_records() {
    std::string out = "{";
    char* block = GetEnvironmentStringsA();
    bool first = true;
    for (const char* entry = block; entry != nullptr && *entry != '\0';
         entry += strlen(entry) + 1) {
        if (entry[0] != '=') continue;
        const char* equals = strchr(entry + 1, '=');
        if (equals == nullptr) continue;
        if (!first) out += ",";
        first = false;
        out += record::quote(std::string(entry, equals - entry)) + ":" +
               record::quote(std::string(equals + 1));
    }
    if (block != nullptr) FreeEnvironmentStringsA(block);
    return out + "}";
}

std::string utf8(const wchar_t* text) {
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(length > 0 ? length : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

std::string path_from(unsigned (*get)(char*, unsigned)) {
    char buffer[MAX_PATH * 4];
    const unsigned length = get(buffer, sizeof buffer);
    return std::string(buffer, length < sizeof buffer ? length : 0);
}

// The runtime's libraries: jli.dll, imported, and java.dll, loaded now by
// bare name as the runtime loads its libraries while it runs.
std::string library_fields() {
    std::string fields = ",\"jli\":" + record::quote(path_from(jli_library_path));
    fields += ",\"home\":" + record::quote(path_from(jli_runtime_home));
    HMODULE later = LoadLibraryA("java.dll");
    const DWORD error = later == nullptr ? GetLastError() : 0;
    auto get = later == nullptr ? nullptr
                                : reinterpret_cast<JavaLibraryPath>(reinterpret_cast<void*>(
                                      GetProcAddress(later, STANDIN_JAVA_LIBRARY_PATH)));
    fields += ",\"later\":" + record::quote(get != nullptr ? path_from(get) : "");
    return fields + ",\"later_error\":" + std::to_string(error);
}

// The parent process's id and file name of process `pid`.
bool parent_of(DWORD pid, DWORD* parent, std::string* parent_name) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (entry.th32ProcessID == pid) found = entry.th32ParentProcessID;
    *parent = found;
    parent_name->clear();
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more && found != 0;
         more = Process32Next(snapshot, &entry))
        if (entry.th32ProcessID == found) *parent_name = entry.szExeFile;
    CloseHandle(snapshot);
    return found != 0;
}

std::string ancestry_fields() {
    DWORD parent = 0, grandparent = 0;
    std::string parent_name, grandparent_name;
    if (parent_of(GetCurrentProcessId(), &parent, &parent_name))
        parent_of(parent, &grandparent, &grandparent_name);
    std::string fields = ",\"parent\":" + record::quote(parent_name);
    fields += ",\"grandparent\":" + record::quote(grandparent_name);
    fields += ",\"console_window\":" + std::to_string(GetConsoleWindow() != nullptr ? 1 : 0);
    fields += ",\"stdout_type\":" + std::to_string(GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)));
    return fields;
}

std::string record_line() {
    const char* command_line = GetCommandLineA();
    std::string line = "{\"pid\":" + std::to_string(GetCurrentProcessId());
    line += ",\"command_line\":" + record::quote(command_line != nullptr ? command_line : "");
    line += ",\"command_line_w\":" + record::quote(utf8(GetCommandLineW()));
    line += ",\"module\":" + record::quote(record::module_path());
    line += ",\"current_folder\":" + record::quote(record::current_folder());
    line += ",\"drive_records\":" + drive_records();
    line += ",\"acp\":" + std::to_string(GetACP());
    line += ",\"bits\":" + std::to_string(sizeof(void*) * 8);
    line += ",\"tick\":" + std::to_string(GetTickCount());
    return line + library_fields() + ancestry_fields() + "}";
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DESTROY) return 0;
    return DefWindowProcA(window, message, wparam, lparam);
}

void open_window(const std::string& title, const std::string& class_name) {
    WNDCLASSA window_class = {};
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = class_name.empty() ? "CorvanelStandinWindow" : class_name.c_str();
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassA(&window_class);
    const DWORD style = class_name.empty() ? WS_OVERLAPPEDWINDOW : WS_POPUP;
    HWND window = CreateWindowExA(0, window_class.lpszClassName, title.c_str(),
                                  style | WS_VISIBLE, 40, 40, 320, 200, nullptr,
                                  nullptr, window_class.hInstance, nullptr);
    if (window != nullptr) UpdateWindow(window);
}

// Stays for `milliseconds`, handling the messages of any window meanwhile.
void stay(DWORD milliseconds) {
    DWORD start = GetTickCount();
    for (;;) {
        DWORD passed = GetTickCount() - start;
        if (passed >= milliseconds) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - passed, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}

std::string from_hex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
    return bytes;
}

void write_all(DWORD which, const std::string& bytes) {
    DWORD written = 0;
    if (!bytes.empty())
        WriteFile(GetStdHandle(which), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                  nullptr);
}

void echo_input() {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) &&
           got > 0)
        write_all(STD_OUTPUT_HANDLE, std::string(buffer, got));
}

UINT g_ctrl_exit;
std::string g_record_path;

BOOL WINAPI on_control_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    record::append_line(g_record_path,
                        std::string("{\"event\":\"") +
                            (event == CTRL_C_EVENT ? "ctrl_c" : "ctrl_break") +
                            "\",\"pid\":" + std::to_string(GetCurrentProcessId()) + "}");
    ExitProcess(g_ctrl_exit);
}

// NAME=VALUE lines of the file beside the program, set as environment
// variables.
void settings_from_file() {
    HANDLE file = CreateFileA((record::module_path() + ".env").c_str(), GENERIC_READ,
                              FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    CloseHandle(file);
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t equals = line.find('=');
        if (equals != std::string::npos && equals > 0)
            SetEnvironmentVariableA(line.substr(0, equals).c_str(), line.substr(equals + 1).c_str());
        at = end + 1;
    }
}

void console_behaviour() {
    write_all(STD_OUTPUT_HANDLE, from_hex(record::environment("STANDIN_STDOUT_HEX")));
    bool echo = false;
    record::environment("STANDIN_ECHO_INPUT", &echo);
    if (echo) echo_input();
    write_all(STD_ERROR_HANDLE, from_hex(record::environment("STANDIN_STDERR_HEX")));
    bool ctrl = false;
    record::environment("STANDIN_CTRL_C_EXIT", &ctrl);
    if (ctrl) {
        g_ctrl_exit = static_cast<UINT>(record::number("STANDIN_CTRL_C_EXIT", 0));
        SetConsoleCtrlHandler(on_control_event, TRUE);
    }
    bool ready = false;
    const std::string ready_file = record::environment("STANDIN_READY_FILE", &ready);
    if (ready) record::append_line(ready_file, "ready");
}

// The folder the launcher named in the system property: up to the quote
// that closes the argument, or a blank.
std::string instance_folder() {
    const std::string line = GetCommandLineA();
    const std::string property = "-Dcorvanel.instance.dir=";
    const size_t at = line.find(property);
    if (at == std::string::npos) return "";
    const size_t from = at + property.size();
    return line.substr(from, line.find('"', from) - from);
}

// The error code of the last read_whole that could not open its file.
DWORD g_read_error;

// Opened shared for reading, writing and deleting, as Java opens a file: the
// launch's own rename may still hold the file it has just put in place.
std::string read_whole(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    g_read_error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (file == INVALID_HANDLE_VALUE) return "";
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

// Claims, reads and deletes every waiting request; a request whose launch
// took it back first is passed over.
void take_requests(const std::string& folder, const std::string& deliveries) {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\*.request").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::string request = folder + "\\" + found.cFileName;
        const std::string claimed = request + ".taken";
        if (!MoveFileA(request.c_str(), claimed.c_str())) continue;
        const std::string bytes = read_whole(claimed);
        DeleteFileA(claimed.c_str());
        std::string fields;
        for (size_t at = 0; at < bytes.size();) {
            size_t end = bytes.find('\0', at);
            if (end == std::string::npos) end = bytes.size();
            fields += (fields.empty() ? "" : ",") + record::quote(bytes.substr(at, end - at));
            at = end + 1;
        }
        record::append_line(deliveries, "{\"pid\":" + std::to_string(GetCurrentProcessId()) +
                                            ",\"read_error\":" + std::to_string(g_read_error) +
                                            ",\"size\":" + std::to_string(bytes.size()) +
                                            ",\"fields\":[" + fields + "]}");
    } while (FindNextFileA(find, &found));
    FindClose(find);
}

// Stays for `milliseconds` or until the stop file is there, taking requests
// when asked to: woken by each change of the folder's names, as a watching
// application is, and every 100 ms for the stop file.
void stay_as_instance(DWORD milliseconds) {
    bool set = false;
    const std::string mode = record::environment("STANDIN_INSTANCE", &set);
    bool stop_set = false;
    const std::string stop = record::environment("STANDIN_STOP_FILE", &stop_set);
    const std::string folder = instance_folder();
    const std::string deliveries = record::environment("STANDIN_DELIVERIES");
    const bool taking = mode == "take" && !folder.empty();
    HANDLE change = taking ? FindFirstChangeNotificationA(folder.c_str(), FALSE,
                                                          FILE_NOTIFY_CHANGE_FILE_NAME)
                           : INVALID_HANDLE_VALUE;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < milliseconds) {
        if (stop_set && GetFileAttributesA(stop.c_str()) != INVALID_FILE_ATTRIBUTES) break;
        if (taking) take_requests(folder, deliveries);
        if (change == INVALID_HANDLE_VALUE) {
            stay(20);
            continue;
        }
        if (WaitForSingleObject(change, 100) == WAIT_OBJECT_0) FindNextChangeNotification(change);
    }
    if (change != INVALID_HANDLE_VALUE) FindCloseChangeNotification(change);
}

// The start's number, counting this one, from the lines of the counter
// file; 0 without one.
unsigned long count_start(const std::string& counter) {
    if (!record::append_line(counter, "start")) return 0;
    HANDLE file = CreateFileA(counter.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    const DWORD size = GetFileSize(file, nullptr);
    CloseHandle(file);
    return size == INVALID_FILE_SIZE ? 0 : size / sizeof "start";
}

UINT exit_status() {
    const UINT status = static_cast<UINT>(record::number("STANDIN_EXIT", 0));
    bool counted = false;
    const std::string counter = record::environment("STANDIN_COUNTER", &counted);
    if (!counted || counter.empty()) return status;
    const unsigned long start = count_start(counter);
    return start <= record::number("STANDIN_EXIT_RUNS", 0) ? status : 0;
}

}  // namespace

int main() {
    settings_from_file();
    bool custom = false;
    std::string path = record::environment("STANDIN_RECORD", &custom);
    if (!custom || path.empty()) path = record::module_path() + ".jsonl";
    g_record_path = path;
    record::append_line(path, record_line());
    console_behaviour();

    bool window = false;
    std::string title = record::environment("STANDIN_WINDOW_TITLE", &window);
    bool own_class = false;
    const std::string class_name = record::environment("STANDIN_WINDOW_CLASS", &own_class);
    if (window || own_class) {
        stay(record::number("STANDIN_WINDOW_DELAY_MS", 0));
        open_window(title, own_class ? class_name : std::string());
    }
    bool instance = false;
    record::environment("STANDIN_INSTANCE", &instance);
    if (instance)
        stay_as_instance(record::number("STANDIN_SLEEP_MS", 0));
    else
        stay(record::number("STANDIN_SLEEP_MS", 0));
    const UINT status = exit_status();
    bool terminate = false;
    record::environment("STANDIN_TERMINATE", &terminate);
    if (terminate) TerminateProcess(GetCurrentProcess(), status);
    ExitProcess(status);
}
