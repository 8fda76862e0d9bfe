#include "launcher/start_application.h"

#include "core/decision_log.h"
#include "core/launch_state.h"
#include "core/path.h"
#include "core/text.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

enum : uint32_t {
    kErrorNotEnoughMemory = 8,
    kErrorFilenameTooLong = 206,
};

// The child's command line: the launch has checked that it takes at most
// kMaxCommandLineUnits UTF-16 units, so it fits in three bytes a unit. Far
// more than a stack page: it lives with the process.
char g_command_line[kCommandLineCapacity];

int is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Makes `working_dir` the current folder and records it as its drive's
// current folder ("=C:"), which the child inherits. Network folders get no
// record. Failures are not reported: the child then starts wherever the
// launcher is.
void enter_working_dir() {
    if (g_state.working_dir[0] == '\0') return;
    if (!platform::set_current_directory(g_state.working_dir)) return;
    char folder[kPathCapacity];
    const uint32_t length = platform::get_current_directory(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder) return;
    if (!is_drive_letter(folder[0]) || folder[1] != ':') return;
    char name[] = "=C:";
    // The letter in upper case: a letter's cases differ in bit 5 alone.
    name[1] = static_cast<char>(folder[0] & ~0x20);
    platform::set_environment_variable(name, folder);
}

// The extensions tried on a file name without a dot, in this order, each
// four characters and its NUL.
const char kExtensions[] = ".com\0.exe\0.bat\0.cmd";
constexpr uint32_t kExtensionCount = 4;
constexpr uint32_t kExtensionStride = 5;

// The existence test: a file name with a dot as it is, any other with each
// extension in turn. Writes the name to start into `application` and gives
// 0, or gives the error code of the (last) failed test.
uint32_t find_application(char* application) {
    const char* path = g_state.runtime_exe_path;
    const int as_is = text::file_name_has_dot(path);
    const uint32_t tries = as_is ? 1 : kExtensionCount;
    uint32_t error = platform::kErrorFileNotFound;
    for (uint32_t i = 0; i < tries; ++i) {
        const char* extension = as_is ? "" : kExtensions + kExtensionStride * i;
        // A name too long for a path cannot exist.
        if (!path::copy_within(application, path) ||
            !path::append_within(application, extension)) {
            error = kErrorFilenameTooLong;
            continue;
        }
        if (platform::get_file_attributes(application) != platform::kInvalidFileAttributes)
            return 0;
        error = platform::get_last_error();
    }
    return error;
}

platform::ProcessHandle fail(uint32_t error) {
    g_state.start_error = error;
    return platform::kInvalidHandle;
}

}  // namespace

platform::ProcessHandle start_application(platform::ThreadHandle* suspended_thread) {
    // The quoted path, the blank and the arguments.
    char* command_line = g_command_line;
    command_line[0] = '"';
    if (!text::copy(command_line + 1, kCommandLineCapacity - 1, g_state.runtime_exe_path) ||
        !text::append(command_line, kCommandLineCapacity, "\" ") ||
        !text::append(command_line, kCommandLineCapacity, g_state.runtime_args)) {
        return fail(kErrorNotEnoughMemory);
    }

    log_line("command line: ", command_line);
    enter_working_dir();

    char application[kPathCapacity];
    const uint32_t error = find_application(application);
    if (error != 0) return fail(error);

    platform::ProcessHandle process = nullptr;
    platform::ThreadHandle thread = nullptr;
    if (!platform::create_process(application, command_line, suspended_thread != nullptr,
                                  &process, &thread)) {
        return fail(platform::get_last_error());
    }
    if (suspended_thread != nullptr) {
        *suspended_thread = thread;
    } else {
        platform::close_handle(thread);
    }
    return process;
}
