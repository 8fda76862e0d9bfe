#include "core/decision_log.h"

#include "config/capacities.h"
#include "core/launch_state.h"
#include "core/path.h"
#include "core/text.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

// The file that "1" names: %TEMP%\<name>-<process id>.log, the name the
// launcher's file name up to its last dot. 0 when it does not fit a path.
int form_temp_log_path(char* path) {
    const uint32_t got = platform::get_environment_variable("TEMP", path, kPathCapacity);
    if (got == 0 || got >= kPathCapacity) return 0;
    const LaunchState& state = launch_state();
    const char* name = state.last_backslash >= 0
                           ? state.launcher_path + state.last_backslash + 1
                           : "corvanel";
    const uint32_t length = path::stem_length(name);
    char digits[11];
    return path::append_within(path, "\\") &&
           text::append_bytes(path, kPathCapacity, name, length) &&
           path::append_within(path, "-") &&
           path::append_within(path, decimal_text(platform::get_current_process_id(), digits)) &&
           path::append_within(path, ".log");
}

}  // namespace

char* decimal_text(uint32_t value, char (&digits)[11]) {
    char* at = digits + sizeof digits;
    *--at = '\0';
    do {
        *--at = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return at;
}

void open_decision_log() {
    char path[kPathCapacity];
    const uint32_t got = platform::get_environment_variable("CORVANEL_LOG", path, sizeof path);
    if (got == 0 || got >= sizeof path) return;
    if (path[0] == '1' && path[1] == '\0' && !form_temp_log_path(path)) return;
    g_state.log_file = platform::open_append_file(path);
}

void log_text(const char* text) {
    const platform::FileHandle log = g_state.log_file;
    if (log != nullptr) platform::write_file(log, text, text::length(text));
}

void log_on_one_line(const char* text) {
    const platform::FileHandle log = g_state.log_file;
    if (log == nullptr) return;
    for (const char* start = text;; ++text) {
        if (*text != '\n' && *text != '\0') continue;
        platform::write_file(log, start, static_cast<uint32_t>(text - start));
        if (*text == '\0') return;
        platform::write_file(log, " ", 1);
        start = text + 1;
    }
}

void log_number(uint32_t value) {
    char digits[11];
    log_text(decimal_text(value, digits));
}

void log_end() { log_text("\r\n"); }

void log_line(const char* label, const char* value) {
    log_text(label);
    log_text(value);
    log_end();
}

void log_line_number(const char* label, uint32_t value) {
    log_text(label);
    log_number(value);
    log_end();
}
