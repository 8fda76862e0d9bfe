// The fake process and module area: the launcher's own command line, start-up
// information and file name, the modules it opens, the children it starts.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "platform/fake/fake_world.h"

namespace fake {

// The main module's handle (GetModuleHandleA(null)).
inline void* const kMainModule = reinterpret_cast<void*>(0x00400000);

// What exit_process throws, so the test process goes on.
struct ProcessExit {
    uint32_t status;
};

// One process started with create_process, as it was at its start.
struct Child {
    std::string application;   // as passed
    std::string command_line;  // as passed
    std::string image_path;    // the application resolved to a full path
    std::string current_dir;   // the launcher's current folder at the start
    std::map<std::string, std::string, CaseLess> environment;  // inherited
    void* process = nullptr;
    void* thread = nullptr;
    bool thread_closed = false;
    bool process_closed = false;
    uint32_t exit_status = 259;  // STILL_ACTIVE while it runs
    bool ended = false;          // the handle is signalled
    // The guards open on the image's file (any of its names) at the start.
    int image_guards = 0;
    // Started suspended (it runs nothing until resumed), and resumed since.
    bool suspended = false;
    bool resumed = false;
};

struct ProcessWorld {
    // GetCommandLineA; nullopt gives a null pointer.
    std::optional<std::string> command_line = std::string("\"C:\\Apps\\demo.exe\"");
    uint32_t startup_flags = 0;
    uint16_t show_window = 0;
    // GetModuleFileNameA of the main module. A name of `capacity` or more
    // characters is cut to capacity - 1 and the result is `capacity`, as the
    // system does.
    std::string module_file_name = "C:\\Apps\\demo.exe";
    // GetCurrentProcessId.
    uint32_t process_id = 4242;
    // Non-zero: GetModuleFileNameA fails with this error code.
    uint32_t module_file_name_error = 0;
    // Non-zero: GetModuleHandleA(null) gives null (never happens on Windows).
    bool main_module_missing = false;
    // Non-zero: LoadLibraryA fails with this code, whatever the path.
    uint32_t load_library_error = 0;
    // Non-zero: CreateProcessA fails with this code before looking at the
    // file; zero lets the fake decide from the files (2, 3, 5, 193).
    uint32_t create_process_error = 0;
    // The status a child ends with when the launcher waits for it
    // (wait_for_process).
    uint32_t exit_status_at_wait = 0;
    // The statuses the children end with, by their order of start: child n
    // has ended with exit_statuses[n] at the first wait or poll of it (a
    // tick of the GUI's wait, the console's wait). Children past the list
    // end as above, or as the test ends them.
    std::vector<uint32_t> exit_statuses;

    // Read back.
    // restrict_library_search has run: bare library names come from the
    // system folder alone.
    bool library_search_restricted = false;
    std::vector<Child> children;
    std::vector<std::string> loaded_libraries;  // paths, in order
    std::vector<void*> freed_libraries;
    std::vector<uint32_t> exits;  // statuses given to exit_process
    // Threads from start_thread not yet joined. The fake runs a thread's
    // work when it is joined: the latest it can end, after all that the
    // starting thread did meanwhile.
    std::vector<std::pair<void*, void (*)()>> threads;
};

ProcessWorld& process();

// The record name of a module handle: "null", "main", "lib1", "lib2", ...
std::string module_name(void* module);
// The file whose resources a module handle reads: the main module's file for
// null and the main module, the loaded path for a library; empty when the
// handle is unknown.
std::string module_file(void* module);
// Ends `child` when exit_statuses scripts its end.
void end_if_scripted(Child* child);
// The child started with this process handle, or null.
Child* child_of(void* process);

}  // namespace fake
