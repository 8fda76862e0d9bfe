// The options file's reader over any file content, variables and settings:
// it ends either with the file's arguments, each within the capacity, and
// no message, or with exactly one message and nothing kept. A line of
// plain characters that is taken appears as it is.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <string>

#include "config/config_ids.h"
#include "core/launch_state.h"
#include "core/text.h"
#include "fuzz/fuzz_support.h"
#include "launcher/options_file.h"
#include "platform/fake/fake.h"
#include "platform/fake/fake_message_box.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    fake::reset();
    reset_launch_state();
    text::copy(g_state.launcher_path, "C:\\Apps\\demo.exe");
    g_state.last_backslash = 7;
    g_state.expand_variables = input.ConsumeBool();
    const bool unrestricted = input.ConsumeBool();
    fake::set_config(CFG_OPTIONS_FILE, "beside");
    if (unrestricted) fake::set_config(CFG_OPTIONS_FILE_UNRESTRICTED, "true");
    fake::files().environment["V"] = input.ConsumeRandomLengthString(300);
    fake::files().environment["W"] = input.ConsumeRandomLengthString(40);
    const std::string content = input.ConsumeRemainingBytesAsString();
    fake::files().add_file("C:\\Apps\\demo.options").content = content;

    const int read = read_options_file();
    const size_t messages = fake::message_boxes().shown.size();
    FUZZ_CHECK(std::memchr(g_state.file_options, 0, kRuntimeArgsCapacity) != nullptr);
    if (read == 0) {
        FUZZ_CHECK(messages == 1);
        return 0;
    }
    FUZZ_CHECK(read == 1 && messages == 0);
    FUZZ_CHECK(content.size() <= kOptionsFileLimit);
    // Each line of letters, digits and - = . alone, not a comment, is one
    // argument of the result (a refused option cannot be one of them when
    // the read succeeded restricted).
    const std::string joined = " " + std::string(g_state.file_options) + " ";
    size_t start = content.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (start <= content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        const std::string line = content.substr(start, end - start);
        bool plain = !line.empty() && line[0] != '#';
        for (char c : line)
            plain = plain && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                              c == '=' || c == '.');
        if (plain) {
            FUZZ_CHECK(joined.find(" " + line + " ") != std::string::npos);
            if (!unrestricted) FUZZ_CHECK(line != "-jar" && line != "-cp" && line != "-m");
        }
        start = end + 1;
    }
    return 0;
}
