#include "launcher/console_service_logs.h"

#include "core/decision_log.h"
#include "core/launch_state.h"
#include "core/messages.h"
#include "core/show_error.h"
#include "core/text.h"
#include "platform/code_page.h"
#include "platform/process.h"
#include "platform/service.h"

namespace {

enum : uint32_t {
    kErrorFilenameTooLong = 206,
};

int ends_with_exe(const char* path, uint32_t length) {
    if (length < 4) return 0;
    const char* end = path + length - 4;
    // A letter's cases differ in bit 5 alone; '.' is compared as it is.
    return end[0] == '.' && (end[1] | 0x20) == 'e' && (end[2] | 0x20) == 'x' &&
           (end[3] | 0x20) == 'e';
}

// Moves a log of the roll size or more to `<log>.1`. A log that cannot be
// moved is appended to as it is.
void roll(const char* path) {
    uint32_t size = 0;
    if (!platform::get_file_size(path, &size) || size < kServiceLogRollBytes) return;
    char older[kPathCapacity + 2];
    text::copy(older, path);
    text::append(older, ".1");
    log_line("service log rolled: ", path);
    platform::replace_file(path, older);
}

uint32_t log_failure(const char* path, uint32_t error) {
    char message[kMessageCapacity];
    text::copy(message, kServiceLogFailed);
    text::append(message, path);
    show_error(message);
    return error;
}

}  // namespace

int service_log_path(const char* kind, char (&path)[kPathCapacity]) {
    const char* own = g_state.launcher_path;
    uint32_t length = text::length(own);
    if (ends_with_exe(own, length)) length -= 4;
    path[0] = '\0';
    return text::append_bytes(path, sizeof path, own, length) && text::append(path, ".") &&
           text::append(path, kind) && text::append(path, ".log") &&
           platform::utf16_length(path) <= kMaxPathUnits;
}

uint32_t open_service_logs() {
    char output[kPathCapacity];
    char error[kPathCapacity];
    if (!service_log_path("out", output) || !service_log_path("err", error)) {
        show_error_with(kServicePathTooLong, g_state.launcher_path);
        return kErrorFilenameTooLong;
    }
    roll(output);
    roll(error);
    if (!platform::redirect_standard_handles(output, error))
        return log_failure(output, platform::get_last_error());
    log_line("service logs: ", output);
    return 0;
}
