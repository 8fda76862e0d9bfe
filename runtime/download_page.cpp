#include "runtime/download_page.h"

#include "config/config.h"
#include "core/launch_state.h"
#include "core/messages.h"
#include "core/show_error.h"
#include "core/text.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "runtime/java_runtime.h"

namespace {

// 1 when `text` starts with `prefix`, ASCII letters compared in any case.
int starts_with_nocase(const char* value, const char* prefix) {
    for (; *prefix != '\0'; ++value, ++prefix) {
        char a = *value;
        char b = *prefix;
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
        if (a != b) return 0;
    }
    return 1;
}

// Only a web address is handed to the shell: anything else (a program, a
// file) would be run or opened by it.
int is_web_address(const char* address) {
    return starts_with_nocase(address, "http://") || starts_with_nocase(address, "https://");
}

void read_download_page(char (&address)[kUrlCapacity]) {
    if (!load_entry(CFG_DOWNLOAD_URL, address) || !is_web_address(address)) {
        text::copy(address, kDefaultDownloadUrl);
    }
}

}  // namespace

void open_download_page() {
    char address[kUrlCapacity];
    read_download_page(address);
    platform::shell_execute(kOpenVerb, address, platform::kSwShowNormal);
}

void report_missing_runtime_opening_page(const char* message) {
    show_error(message);
    open_download_page();
}

void report_missing_runtime_naming_page(const char* message) {
    char address[kUrlCapacity];
    read_download_page(address);
    char line[kMessageCapacity + kUrlCapacity];
    text::copy(line, message);
    text::append(line, kDownloadPageLead);
    text::append(line, address);
    show_error(line);
}
