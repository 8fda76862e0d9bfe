// The fake process and module operations (platform/process.h).
#include "platform/fake/fake_process.h"

#include <cstring>

#include "platform/fake/fake_files.h"
#include "platform/fake/fake_instance.h"
#include "platform/fake/fake_resources.h"
#include "platform/process.h"

namespace fake {

namespace {

// Simulates start-up data, modules, child processes, threads and handles on one shared
// ProcessWorld plus a table of loaded libraries. Each platform operation reports to fake::enter
// first, and most fail when it says so. load_library and create_process decide from the files and
// resources areas, so a test sets those up before calling them. A started child is found again by
// its process handle, and the first poll or wait applies its scripted end. close_handle serves
// several areas and asks them in turn.
ProcessWorld& world() {
    static ProcessWorld instance;
    return instance;
}

// Loaded libraries by handle: their number and path.
struct Library {
    int number;
    std::string path;
};

std::map<void*, Library>& libraries() {
    static std::map<void*, Library> instance;
    return instance;
}

// Makes a null argument printable; building a std::string from a null pointer is undefined.
std::string quoted(const char* text) { return text == nullptr ? "(null)" : text; }

}  // namespace

ProcessWorld& process() { return world(); }

void reset_process() {
    world() = ProcessWorld{};
    // The table lives outside ProcessWorld, so assigning a fresh world does not empty it.
    libraries().clear();
}

// The number is looked up at each call, so a library already freed is recorded by its hex value,
// as an unknown handle is.
std::string module_name(void* module) {
    if (module == nullptr) return "null";
    if (module == kMainModule) return "main";
    auto found = libraries().find(module);
    if (found == libraries().end()) return hex(reinterpret_cast<uintptr_t>(module));
    return "lib" + std::to_string(found->second.number);
}

// The main module's name is resolved against the current folder at each call, while a library
// keeps the path it had when loaded.
std::string module_file(void* module) {
    if (module == nullptr || module == kMainModule) return full_path(world().module_file_name);
    auto found = libraries().find(module);
    return found == libraries().end() ? std::string() : found->second.path;
}

void end_if_scripted(Child* child) {
    if (child == nullptr || child->ended) return;
    const auto& statuses = world().exit_statuses;
    // The index is the distance from the start of the vector, so `child` must point into
    // world().children and not at a copy. With exit_statuses {0, 3} the second child has index 1
    // and ends with 3; the third has index 2 and is left running.
    const std::size_t index = static_cast<std::size_t>(child - world().children.data());
    if (index >= statuses.size()) return;
    child->ended = true;
    child->exit_status = statuses[index];
}

Child* child_of(void* process) {
    for (Child& child : world().children) {
        // The pointer goes into the vector, so it holds only until the next create_process or
        // reset_process.
        if (child.process == process) return &child;
    }
    return nullptr;
}

}  // namespace fake

namespace platform {

void restrict_library_search() {
    if (fake::enter("restrict_library_search", "")) return;
    fake::process().library_search_restricted = true;
}

const char* get_command_line() {
    // An injected fault gives no command line, which counts as empty.
    if (fake::enter("get_command_line", "")) return nullptr;
    auto& line = fake::process().command_line;
    // Points into the world's own string, so it is valid only until command_line is changed or the
    // world is reset.
    return line ? line->c_str() : nullptr;
}

void get_startup_info(StartupInfo* info) {
    if (fake::enter("get_startup_info", "")) {
        // An injected fault gives information that sets nothing.
        info->flags = 0;
        info->show_window = 0;
        return;
    }
    info->flags = fake::process().startup_flags;
    info->show_window = fake::process().show_window;
}

ModuleHandle get_main_module() {
    if (fake::enter("get_main_module", "") || fake::process().main_module_missing) {
        fake::set_last_error(fake::injected_error());
        return nullptr;
    }
    return fake::kMainModule;
}

uint32_t get_module_file_name(ModuleHandle module, char* buffer, uint32_t capacity) {
    const bool fail = fake::enter("get_module_file_name",
                                  fake::module_name(module) + " " + std::to_string(capacity));
    auto& world = fake::process();
    if (fail && fake::injected_cut() && capacity > 0) {
        // Cut to the buffer as older systems do it: every byte written, no
        // NUL, and the whole capacity reported.
        const std::string name = fake::module_file(module);
        // A capacity of 4 gives "C:\A" for the default name. A name shorter than the buffer is
        // filled up with 'x', so no NUL ends it in that case either.
        for (uint32_t i = 0; i < capacity; ++i) buffer[i] = i < name.size() ? name[i] : 'x';
        fake::set_last_error(122);  // ERROR_INSUFFICIENT_BUFFER
        return capacity;
    }
    if (fail || world.module_file_name_error != 0) {
        fake::set_last_error(fail ? fake::injected_error() : world.module_file_name_error);
        return 0;
    }
    // The main module's name is given just as the test set it, without the resolving that
    // module_file does.
    const std::string name = module == nullptr || module == fake::kMainModule
                                 ? world.module_file_name
                                 : fake::module_file(module);
    // Has to come before the cut below, where capacity - 1 would wrap around to a huge length.
    if (capacity == 0) return 0;
    // The NUL needs a place too, hence >=. The default name has 16 characters: capacity 17 holds
    // it and returns 16, while capacity 16 stores 15 characters and a NUL and returns 16. A result
    // equal to the capacity therefore means a cut name.
    if (name.size() >= capacity) {
        // Cut to the buffer, NUL-terminated, and the whole buffer reported.
        std::memcpy(buffer, name.data(), capacity - 1);
        buffer[capacity - 1] = '\0';
        fake::set_last_error(122);  // ERROR_INSUFFICIENT_BUFFER
        return capacity;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return static_cast<uint32_t>(name.size());
}

ModuleHandle load_library(const char* path) {
    const bool fail = fake::enter("load_library", fake::quoted(path));
    auto& world = fake::process();
    // Recorded before the outcome is known, so failed attempts are in the list as well.
    world.loaded_libraries.push_back(fake::quoted(path));
    if (fail || world.load_library_error != 0) {
        fake::set_last_error(fail ? fake::injected_error() : world.load_library_error);
        return nullptr;
    }
    // As the system does: a file name without a dot gets ".dll", and a
    // trailing dot stands for "no extension".
    std::string name = path;
    const std::size_t element = name.find_last_of("\\/");
    // Only the last path element is searched, so a dot in a folder name does not count:
    // "C:\v1.2\jvm" becomes "C:\v1.2\jvm.dll", "jvm." becomes "jvm", and "jvm.bin" stays as it is.
    const std::size_t dot = name.find('.', element == std::string::npos ? 0 : element + 1);
    if (dot == std::string::npos) {
        name += ".dll";
    } else if (name.back() == '.') {
        name.pop_back();
    }
    const std::string full = fake::full_path(name);
    if (!fake::resources().has_module(full)) {
        // 193 (not a valid application) when something exists at the path but no module is known
        // for it, 126 (module not found) when nothing is there.
        fake::set_last_error(fake::files().exists(full) ? 193 : 126);
        return nullptr;
    }
    // Every load gets a handle of its own, even for a path already loaded, so each one is freed
    // separately.
    void* handle = fake::new_handle();
    const int number = static_cast<int>(fake::libraries().size()) + 1;
    fake::libraries()[handle] = {number, full};
    return handle;
}

int free_library(ModuleHandle module) {
    const bool fail = fake::enter("free_library", fake::module_name(module));
    fake::process().freed_libraries.push_back(module);
    if (fail) {
        fake::set_last_error(fake::injected_error());
        return 0;
    }
    // A handle that is not in the table, such as null or one freed before, gives 0 and leaves the
    // last error as it was.
    return fake::libraries().erase(module) == 1 ? 1 : 0;
}

void exit_process(uint32_t status) {
    fake::enter("exit_process", std::to_string(status));
    fake::process().exits.push_back(status);
    // Leaves by exception, after the status is recorded. Callers are unwound, so a catch-all
    // handler on the way would stop the simulated exit.
    throw fake::ProcessExit{status};
}

int create_process(const char* application, char* command_line, int suspended,
                   ProcessHandle* process, ThreadHandle* thread) {
    const bool fail =
        fake::enter("create_process", fake::quoted(application) + " | " + fake::quoted(command_line) +
                                          (suspended ? " | suspended" : ""));
    auto& world = fake::process();
    // An injected fault wins over create_process_error, and the files are looked at only when
    // neither gives a code.
    uint32_t error = fail ? fake::injected_error() : world.create_process_error;
    const std::string image = fake::full_path(application == nullptr ? "" : application);
    if (error == 0) {
        const fake::Entry* entry = fake::files().find(image);
        if (entry == nullptr) {
            // 2 (file not found) when the parent folder exists, 3 (path not found) when it does
            // not: "C:\Apps\jre\x.exe" gives 3 as long as "C:\Apps\jre" is missing.
            error = fake::files().exists(fake::parent_of(image)) ? 2 : 3;
        } else if (entry->folder) {
            error = 5;
        } else if (entry->not_executable) {
            error = 193;
        }
    }
    if (error != 0) {
        fake::set_last_error(error);
        return 0;
    }
    fake::Child child;
    child.application = fake::quoted(application);
    child.command_line = fake::quoted(command_line);
    // Taken from the entry, so it has the letter case of the file as created, not that of the
    // caller. The checks above guarantee that the entry exists.
    child.image_path = fake::files().find(image)->path;
    child.current_dir = fake::files().current_dir;
    child.environment = fake::files().environment;
    child.process = fake::new_handle();
    child.thread = fake::new_handle();
    child.suspended = suspended != 0;
    // A guard is counted on the name it was opened by, so hard links to the image have to be added
    // up.
    for (const fake::Entry* name : fake::files().names_of(*fake::files().find(image))) {
        child.image_guards += name->guards;
    }
    // Marked only once the start is certain, so a refused start does not lock the file.
    fake::files().find(image)->in_use = true;
    *process = child.process;
    *thread = child.thread;
    // May move the vector, which makes earlier Child pointers invalid. The position gained here
    // selects the child's scripted exit status and its process id.
    world.children.push_back(child);
    return 1;
}

int resume_thread(ThreadHandle thread) {
    if (fake::enter("resume_thread", fake::hex(reinterpret_cast<uintptr_t>(thread)))) {
        fake::set_last_error(fake::injected_error());
        return 0;
    }
    for (fake::Child& child : fake::process().children) {
        // A closed thread handle no longer matches and ends in error 6. The child need not have
        // been started suspended.
        if (child.thread == thread && !child.thread_closed) return child.resumed = true, 1;
    }
    fake::set_last_error(6);  // ERROR_INVALID_HANDLE
    return 0;
}

ThreadHandle start_thread(ThreadWork work) {
    if (fake::enter("start_thread", "")) {
        fake::set_last_error(fake::injected_error());
        return nullptr;
    }
    void* handle = fake::new_handle();
    fake::process().threads.emplace_back(handle, work);
    return handle;
}

void join_thread(ThreadHandle thread) {
    fake::enter("join_thread", fake::hex(reinterpret_cast<uintptr_t>(thread)));
    auto& threads = fake::process().threads;
    for (auto it = threads.begin(); it != threads.end(); ++it) {
        if (it->first != thread) continue;
        const ThreadWork work = it->second;
        // Removed before the work runs, with the function copied first: work that starts another
        // thread changes this vector and would invalidate the iterator. A second join of the same
        // handle finds nothing and returns.
        threads.erase(it);
        work();
        return;
    }
}

int close_handle(void* handle) {
    const bool fail = fake::enter("close_handle", fake::hex(reinterpret_cast<uintptr_t>(handle)));
    if (fail) {
        fake::set_last_error(fake::injected_error());
        return 0;
    }
    // Each area answers false for a handle it does not own, which lets the search go on to the
    // next.
    if (fake::close_file_guard(handle)) return 1;
    if (fake::close_instance_handle(handle)) return 1;
    for (fake::Child& child : fake::process().children) {
        // Closing only sets a flag, so the child's record stays readable. A second close of the
        // same handle no longer matches and fails with error 6.
        if (child.thread == handle && !child.thread_closed) return child.thread_closed = true, 1;
        if (child.process == handle && !child.process_closed) return child.process_closed = true, 1;
    }
    fake::set_last_error(6);  // ERROR_INVALID_HANDLE
    return 0;
}

uint32_t get_current_process_id() {
    fake::enter("get_current_process_id", "");
    return fake::process().process_id;
}

uint32_t get_last_error() {
    fake::enter("get_last_error", "");
    return fake::last_error();
}

int get_exit_code_process(ProcessHandle process, uint32_t* status) {
    const bool fail =
        fake::enter("get_exit_code_process", fake::hex(reinterpret_cast<uintptr_t>(process)));
    if (fail) {
        fake::set_last_error(fake::injected_error());
        return 0;
    }
    // Checked before the lookup, which knows only started children.
    if (process == kInvalidHandle) {
        // The pseudo handle of the launcher's own process: it runs.
        *status = kStillActive;
        return 1;
    }
    fake::Child* child = fake::child_of(process);
    if (child == nullptr) {
        fake::set_last_error(6);
        return 0;
    }
    // Applied before the status is read, so with exit_statuses {3} the first poll of the first
    // child already gives 3 and not 259.
    fake::end_if_scripted(child);
    *status = child->exit_status;
    return 1;
}

int process_has_ended(ProcessHandle process) {
    const bool fail =
        fake::enter("process_has_ended", fake::hex(reinterpret_cast<uintptr_t>(process)));
    // A fault or an unknown handle reads as "still running", and no last error is set here.
    if (fail) return 0;
    fake::Child* child = fake::child_of(process);
    if (child == nullptr) return 0;
    fake::end_if_scripted(child);
    // The second test covers a child whose exit_status a test set without setting ended; the first
    // covers one that ended with 259 itself.
    return child->ended || child->exit_status != kStillActive ? 1 : 0;
}

int wait_for_process(ProcessHandle process) {
    const bool fail =
        fake::enter("wait_for_process", fake::hex(reinterpret_cast<uintptr_t>(process)));
    fake::Child* child = fake::child_of(process);
    if (fail || child == nullptr) {
        fake::set_last_error(fail ? fake::injected_error() : 6);
        return 0;
    }
    // The wait lasts until the child ends.
    fake::end_if_scripted(child);
    // A child that has already ended keeps its status. With exit_statuses {7} and two children,
    // waiting gives 7 for the first and exit_status_at_wait for the second. A status set without
    // ended is overwritten here.
    if (!child->ended) child->exit_status = fake::process().exit_status_at_wait;
    child->ended = true;
    return 1;
}

}  // namespace platform
