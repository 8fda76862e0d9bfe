#include "launcher/single_instance.h"

#include "config/config.h"
#include "config/instance_timeout.h"
#include "core/decision_log.h"
#include "core/launch_state.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/show_error.h"
#include "core/text.h"
#include "launcher/instance_request.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/instance.h"
#include "platform/process.h"

namespace {

constexpr uint32_t kPollMs = 5;
// Tries to take back a request that could be neither taken back nor found
// gone (a scanner holding it open), kPollMs apart.
constexpr uint32_t kWithdrawTries = 200;
// The longest name of a file in the folder: "<pid>-<tick>.withdrawn".
constexpr uint32_t kLongestFileUnits = 1 + 10 + 1 + 10 + 10;

// The folder, every argument as it came and the NULs between them: the
// command tail takes at most three bytes a unit of the command line, and its
// arguments no more than its own bytes and a NUL.
constexpr uint32_t kRequestCapacity = kPathCapacity + bytes_for_units(kMaxCommandLineUnits) + 1;
char g_request[kRequestCapacity];
Request g_request_record;

// The request's files, more than a stack frame should hold.
struct RequestFiles {
    char current[kPathCapacity];  // the folder this launch was started in
    char temporary[kPathCapacity];
    char offered[kPathCapacity];
    char withdrawn[kPathCapacity];
};
RequestFiles g_files;

int append_number(char* path, uint32_t value) {
    char digits[11];
    return path::append_within(path, decimal_text(value, digits));
}

// The launcher's file name up to its last dot: the identity of a file packed
// without a name.
void own_name(char (&name)[kTitleCapacity]) {
    const LaunchState& state = launch_state();
    const char* file = state.launcher_path + state.last_backslash + 1;
    name[0] = '\0';
    if (!text::append_bytes(name, kTitleCapacity, file, path::stem_length(file)))
        text::copy(name, "corvanel");
}

enum class FolderForm { formed, too_long, no_base };

// %LOCALAPPDATA%\corvanel\instances\global\<name>, or ...\<session id>\<name>:
// only the user's own processes can write there, and each session of one
// user has its own. `formed` when the folder fits a path with the longest
// name of a file in it (`folder` then as far as it got otherwise), with the
// length of its %LOCALAPPDATA% part in `base`.
FolderForm form_instance_folder(char* folder, uint32_t* base, const char* name, int global,
                                uint32_t session) {
    const uint32_t got = platform::get_environment_variable("LOCALAPPDATA", folder, kPathCapacity);
    if (got == 0) return FolderForm::no_base;
    if (got >= kPathCapacity) return FolderForm::too_long;
    *base = got;
    const int formed =
        path::append_within(folder, "\\corvanel\\instances\\") &&
        (global ? path::append_within(folder, "global") : append_number(folder, session)) &&
        path::append_within(folder, "\\") && path::append_within(folder, name);
    return formed && platform::utf16_length(folder) + kLongestFileUnits <= kMaxPathUnits
               ? FolderForm::formed
               : FolderForm::too_long;
}

// Creates each missing folder below %LOCALAPPDATA% (those there already
// refuse, which is fine): 1 when the instance folder is a folder.
int make_instance_folder(char* folder, uint32_t base) {
    for (uint32_t i = base + 1; folder[i] != '\0'; ++i) {
        if (folder[i] != '\\') continue;
        folder[i] = '\0';
        platform::create_directory(folder);
        folder[i] = '\\';
    }
    platform::create_directory(folder);
    const uint32_t attributes = platform::get_file_attributes(folder);
    return attributes != platform::kInvalidFileAttributes &&
           (attributes & platform::kFileAttributeDirectory) != 0;
}

int form_file(char* path, const char* folder, const char* name) {
    return path::copy_within(path, folder) && path::append_within(path, "\\") &&
           path::append_within(path, name);
}

// The running application's process id, as its launcher wrote it; 0 when
// there is none to read.
uint32_t running_process_id(const char* folder) {
    char path[kPathCapacity];
    char digits[11];
    if (!form_file(path, folder, "owner")) return 0;
    // The bytes read and a NUL, not a zeroed buffer: zeroing costs code.
    digits[platform::read_file_head(path, digits, sizeof digits - 1)] = '\0';
    return static_cast<uint32_t>(parse_decimal_entry(digits));
}

// The start of a decision-log line of the single instance: its lead, then
// `what`.
void log_lead(const char* what) {
    log_text("single instance: ");
    log_text(what);
}

// Logs why this launch starts its own application: gives start_here.
InstanceStep start_here(const char* why, const char* value = "") {
    log_lead("starting here, ");
    log_line(why, value);
    return InstanceStep::start_here;
}

// The same, the system's last error after `why` (read before the log's
// writes can change it).
InstanceStep start_here_error(const char* why) {
    const uint32_t error = platform::get_last_error();
    log_lead("starting here, ");
    log_line_number(why, error);
    return InstanceStep::start_here;
}

// Logs the running application's taking of the request: gives handed_over.
InstanceStep taken_by(uint32_t owner) {
    log_lead("taken by ");
    log_line_number("", owner);
    return InstanceStep::handed_over;
}

int request_gone(const char* path) {
    if (platform::get_file_attributes(path) != platform::kInvalidFileAttributes) return 0;
    const uint32_t error = platform::get_last_error();
    return error == platform::kErrorFileNotFound || error == platform::kErrorPathNotFound;
}

// The request written, offered and waited for.
InstanceStep hand_over(const char* folder, const char* command_tail, uint32_t timeout_ms) {
    const uint32_t owner = running_process_id(folder);
    // Before the request is offered: the application may take it at once and
    // bring its window to the front.
    if (owner != 0) platform::allow_set_foreground_window(owner);

    RequestFiles& files = g_files;
    char* current = files.current;
    const uint32_t got = platform::get_current_directory(kPathCapacity, current);
    if (got == 0 || got >= kPathCapacity) return start_here("no current folder");
    // Filled field by field: a record made whole here would be copied from
    // an initialised one in the image.
    Request& request = g_request_record;
    request.bytes = g_request;
    request.capacity = kRequestCapacity;
    request.length = 0;
    if (!append_request_field(request, current) ||
        !append_request_arguments(request, command_tail)) {
        show_error(kCommandLineTooLongMessage);
        return InstanceStep::failed;
    }

    // <folder>\<process id>-<tick>: unique among the launches that run. The
    // folder's check left room for the longest of the names.
    char* temporary = files.temporary;
    char* offered = files.offered;
    char* withdrawn = files.withdrawn;
    form_file(temporary, folder, "");
    append_number(temporary, platform::get_current_process_id());
    path::append_within(temporary, "-");
    append_number(temporary, platform::get_tick_count());
    path::copy_within(offered, temporary);
    path::copy_within(withdrawn, temporary);
    path::append_within(temporary, ".tmp");
    path::append_within(offered, ".request");
    path::append_within(withdrawn, ".withdrawn");

    if (!platform::write_whole_file(temporary, g_request, request.length) ||
        !platform::move_file(temporary, offered)) {
        const InstanceStep step = start_here_error("no request: error ");
        platform::delete_file(temporary);
        return step;
    }
    log_lead("offered ");
    log_line(offered, "");

    const uint32_t start = platform::get_tick_count();
    while (platform::get_tick_count() - start < timeout_ms) {
        if (request_gone(offered)) {
            return taken_by(owner);
        }
        platform::sleep(kPollMs);
    }
    for (uint32_t i = 0; i < kWithdrawTries; ++i) {
        if (platform::move_file(offered, withdrawn)) {
            platform::delete_file(withdrawn);
            return start_here("taken back");
        }
        const uint32_t error = platform::get_last_error();
        if (error == platform::kErrorFileNotFound || error == platform::kErrorPathNotFound) {
            return taken_by(owner);
        }
        platform::sleep(kPollMs);
    }
    show_error_with(kInstanceNotWithdrawn, offered);
    return InstanceStep::failed;
}

// The single instance's steps; take_single_instance clears the folder of a
// launch that does not keep the name.
InstanceStep take(const char* command_tail) {
    LaunchState& state = launch_state();
    // An entry is written only when found, with its NUL: an empty text
    // needs its first byte alone.
    char scope[kFlagCapacity];
    scope[0] = '\0';
    load_entry(CFG_SINGLE_INSTANCE, scope);
    const int global = text::compare(scope, "global") == 0;
    if (!global && text::compare(scope, "session") != 0) return InstanceStep::start_here;
    char name[kTitleCapacity];
    if (!load_entry(CFG_SINGLE_INSTANCE_NAME, name) || name[0] == '\0') own_name(name);
    char seconds[kFlagCapacity];
    seconds[0] = '\0';
    load_entry(CFG_SINGLE_INSTANCE_TIMEOUT, seconds);
    const int32_t timeout = parse_decimal_entry(seconds);
    const uint32_t timeout_ms =
        1000u * static_cast<uint32_t>(
                    timeout >= kInstanceTimeoutMin && timeout <= kInstanceTimeoutMax
                        ? timeout
                        : kInstanceTimeoutDefault);
    log_lead(scope);
    log_line(" ", name);

    uint32_t session = 0;
    if (!global && !platform::get_session_id(&session)) return start_here("no session");
    char* folder = state.instance_folder;
    uint32_t base = 0;
    const FolderForm form = form_instance_folder(folder, &base, name, global, session);
    if (form == FolderForm::no_base) {
        return start_here("no LOCALAPPDATA");
    }
    if (form == FolderForm::too_long) {
        show_error_with(kInstanceFolderTooLong, folder);
        return InstanceStep::failed;
    }

    char object[sizeof "Global\\corvanel.instance." + kTitleCapacity];
    text::copy(object, global ? "Global\\corvanel.instance." : "Local\\corvanel.instance.");
    text::append(object, name);
    int existed = 0;
    platform::MutexHandle mutex = platform::create_named_mutex(object, &existed);
    if (mutex == nullptr) {
        // Another user's (or another elevation's) instance, or no object at
        // all: this launch is an instance of its own, and hands nothing to
        // an application it cannot trust.
        return start_here_error("not ours: error ");
    }
    if (!make_instance_folder(folder, base)) {
        const InstanceStep step = start_here("no folder ", folder);
        platform::close_handle(mutex);
        return step;
    }
    if (!existed) {
        char owner[kPathCapacity];
        if (form_file(owner, folder, "owner")) platform::delete_file(owner);
        state.instance_mutex = mutex;
        log_lead("first");
        log_end();
        return InstanceStep::start_here;
    }
    const InstanceStep step = hand_over(folder, command_tail, timeout_ms);
    platform::close_handle(mutex);
    return step;
}

}  // namespace

InstanceStep take_single_instance(const char* command_tail) {
    const InstanceStep step = take(command_tail);
    // Only the first instance, which keeps the name, tells its application
    // of the folder.
    LaunchState& state = launch_state();
    if (state.instance_mutex == nullptr) state.instance_folder[0] = '\0';
    return step;
}

void keep_instance_identity(platform::ProcessHandle child) {
    LaunchState& state = launch_state();
    if (state.instance_mutex == nullptr) return;
    char owner[kPathCapacity];
    char digits[11];
    const char* id = decimal_text(platform::get_process_id(child), digits);
    if (form_file(owner, state.instance_folder, "owner"))
        platform::write_whole_file(owner, id, text::length(id));
    if (!platform::duplicate_handle_into(child, state.instance_mutex)) {
        const uint32_t error = platform::get_last_error();
        log_lead("kept by the launcher: error ");
        log_line_number("", error);
    }
}
