#include "launcher/options_file.h"

#include "config/config.h"
#include "core/decision_log.h"
#include "core/launch_state.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/show_error.h"
#include "core/text.h"
#include "launcher/expand_variables.h"
#include "platform/files.h"

namespace {

// The file's bytes and one more, which shows a file over the limit; a line
// with its variables replaced. In zeroed data: no file bytes, no stack.
char g_data[kOptionsFileLimit + 1];
char g_line[kRuntimeArgsCapacity];

// The options that start the application, or what it runs, another way.
const char kRefused[] = "-jar\0-cp\0-classpath\0--class-path\0--module\0-m\0-javaagent\0";

// The refused option `line` starts with, or null: the option's name ends
// the line or is followed by a blank, '=' or ':'.
const char* refused_option(const char* line) {
    for (const char* option = kRefused; *option != '\0'; option += text::length(option) + 1) {
        const uint32_t length = text::length(option);
        uint32_t i = 0;
        while (i < length && line[i] == option[i]) ++i;
        const char after = line[i];
        if (i == length && (after == '\0' || after == ' ' || after == '=' || after == ':')) {
            return option;
        }
    }
    return nullptr;
}

// 1 when the `length` bytes at `at` are UTF-8 without a NUL: no overlong
// form, no surrogate, nothing above U+10FFFF.
int is_utf8(const unsigned char* at, uint32_t length) {
    for (uint32_t i = 0; i < length;) {
        const unsigned char lead = at[i];
        if (lead == 0) return 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const uint32_t size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        if (size == 0 || lead > 0xF4 || i + size > length) return 0;
        for (uint32_t k = 1; k < size; ++k) {
            if ((at[i + k] & 0xC0) != 0x80) return 0;
        }
        const unsigned char second = at[i + 1];
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
            (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90)) {
            return 0;
        }
        i += size;
    }
    return 1;
}

// Appends `argument` to `file_options` after a blank, quoted when it holds
// a blank, a tab or a quote, as the runtime's argument parser reads it back:
// backslashes before a quote doubled, the quote itself escaped.
int append_argument(const char* argument) {
    char* const options = g_state.file_options;
    int plain = 1;
    for (const char* c = argument; *c != '\0'; ++c) {
        if (*c == ' ' || *c == '\t' || *c == '"') plain = 0;
    }
    if (options[0] != '\0' && !text::append(options, kRuntimeArgsCapacity, " ")) return 0;
    if (plain) return text::append(options, kRuntimeArgsCapacity, argument);
    if (!text::append(options, kRuntimeArgsCapacity, "\"")) return 0;
    uint32_t backslashes = 0;
    for (const char* c = argument;; ++c) {
        const char at = *c;
        // Before a quote, or before the closing one: every backslash twice.
        const uint32_t doubled = at == '"' || at == '\0' ? backslashes : 0;
        for (uint32_t i = 0; i < doubled; ++i) {
            if (!text::append(options, kRuntimeArgsCapacity, "\\")) return 0;
        }
        backslashes = at == '\\' ? backslashes + 1 : 0;
        if (at == '\0') break;
        if (at == '"' && !text::append(options, kRuntimeArgsCapacity, "\\")) return 0;
        if (!text::append_bytes(options, kRuntimeArgsCapacity, c, 1)) return 0;
    }
    return text::append(options, kRuntimeArgsCapacity, "\"");
}

// The file's path into `path`: 1, or 0 when there is none (no APPDATA, or
// a path too long for the system's).
int form_options_path(char* path, const char* place) {
    const LaunchState& state = launch_state();
    const char* name = state.launcher_path + state.last_backslash + 1;
    uint32_t length = text::length(name);
    for (uint32_t i = length; i > 1; --i) {
        if (name[i - 1] == '.') {
            length = i - 1;
            break;
        }
    }
    path[0] = '\0';
    if (place[0] == 'b') {
        // Beside the launcher: its folder with the closing backslash.
        text::append_bytes(path, kPathCapacity, state.launcher_path,
                           static_cast<uint32_t>(state.last_backslash) + 1);
    } else {
        const uint32_t got = platform::get_environment_variable("APPDATA", path, kPathCapacity);
        if (got == 0 || got >= kPathCapacity) return 0;
        char folder[kPathCapacity];
        folder[0] = '\0';
        const int named = load_config_string(state.config_module, CFG_OPTIONS_FOLDER, folder);
        if (!path::append_within(path, "\\")) return 0;
        if (named ? !path::append_within(path, folder)
                  : !text::append_bytes(path, kPathCapacity, name, length)) {
            return 0;
        }
        if (!path::append_within(path, "\\")) return 0;
    }
    return text::append_bytes(path, kPathCapacity, name, length) &&
           path::append_within(path, ".options");
}

// The options file's message: its path, for a line ", line <n>", then the
// parts of why.
int refuse(const char* path, uint32_t line, const char* why, const char* what = "",
           const char* after = "") {
    char message[kMessageCapacity];
    text::copy(message, kOptionsFileMessage);
    text::append(message, path);
    if (line != 0) {
        char digits[11];
        text::append(message, kOptionsFileLine);
        text::append(message, decimal_text(line, digits));
    }
    text::append(message, why);
    text::append(message, what);
    text::append(message, after);
    show_error(message);
    return 0;
}

}  // namespace

int read_options_file() {
    LaunchState& state = launch_state();
    char place[kFlagCapacity];
    if (!load_config_string(state.config_module, CFG_OPTIONS_FILE, place)) return 1;
    char path[kPathCapacity];
    if (!form_options_path(path, place)) return 1;
    const int unrestricted = load_config_flag(state.config_module, CFG_OPTIONS_FILE_UNRESTRICTED);
    const uint32_t size = platform::read_file_head(path, g_data, sizeof g_data);
    log_text("options file ");
    log_text(path);
    log_line_number(": bytes read ", size);
    if (size > kOptionsFileLimit) return refuse(path, 0, kOptionsFileTooLarge);
    g_data[size] = '\0';
    char* at = g_data;
    // A byte order mark.
    if (size >= 3 && at[0] == '\xEF' && at[1] == '\xBB' && at[2] == '\xBF') at += 3;
    for (uint32_t number = 1; at < g_data + size; ++number) {
        char* end = at;
        while (end < g_data + size && *end != '\n') ++end;
        char* const next = end + 1;
        if (end > at && end[-1] == '\r') --end;
        while (at < end && (*at == ' ' || *at == '\t')) ++at;
        while (end > at && (end[-1] == ' ' || end[-1] == '\t')) --end;
        const uint32_t length = static_cast<uint32_t>(end - at);
        if (!is_utf8(reinterpret_cast<const unsigned char*>(at), length)) {
            return refuse(path, number, kOptionsFileNotUtf8);
        }
        *end = '\0';
        if (length != 0 && *at != '#') {
            g_line[0] = '\0';
            const int fits = state.expand_variables
                                 ? append_expanded(g_line, sizeof g_line, at)
                                 : text::copy(g_line, at);
            if (!fits) {
                show_error(kCommandLineTooLongMessage);
                return 0;
            }
            const char* refused = unrestricted ? nullptr : refused_option(g_line);
            if (refused != nullptr) {
                return refuse(path, number, kOptionsFileRefusedLead, refused, kOptionsFileRefused);
            }
            if (!append_argument(g_line)) {
                show_error(kCommandLineTooLongMessage);
                return 0;
            }
        }
        at = next;
    }
    return 1;
}
