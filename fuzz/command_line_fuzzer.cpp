// The command-tail cut and the runtime argument string, over any process
// command line, launcher path, runtime options and application arguments.
// The argument string is either exactly the pieces joined as the launch
// sequence joins them, or refused when it would not fit; never cut.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <string>

#include "config/config_ids.h"
#include "core/launch_state.h"
#include "core/text.h"
#include "fuzz/fuzz_support.h"
#include "launcher/command_tail.h"
#include "launcher/runtime_args.h"
#include "platform/fake/fake.h"

namespace {

bool blank_or_control(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code >= 1 && code <= 32;
}

// The tail as the process start walks the line: the program name (quotes
// toggle, and belong to it), then every blank or control character.
std::string expected_tail(const std::string& line) {
    size_t at = 0;
    bool quoted = false;
    for (; at < line.size(); ++at) {
        if (line[at] == '"') {
            quoted = !quoted;
        } else if (!quoted && blank_or_control(line[at])) {
            break;
        }
    }
    while (at < line.size() && blank_or_control(line[at])) ++at;
    return line.substr(at);
}

std::string repeated(const std::string& piece, size_t copies) {
    std::string out;
    for (size_t i = 0; i < copies; ++i) out += piece;
    return out;
}

// The value a configuration entry holds: its bytes before the first NUL.
std::string value_of(const std::string& stored) { return stored.substr(0, stored.find('\0')); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const bool has_options = input.ConsumeBool();
    const bool has_arguments = input.ConsumeBool();
    // Each value repeated up to 64 times, so that a short input reaches
    // past the capacities (98,299 bytes) as well as within them.
    const size_t option_copies = input.ConsumeIntegralInRange<size_t>(1, 64);
    const size_t argument_copies = input.ConsumeIntegralInRange<size_t>(1, 64);
    const std::string options = repeated(input.ConsumeRandomLengthString(2100), option_copies);
    const std::string arguments =
        repeated(input.ConsumeRandomLengthString(1600), argument_copies);
    std::string path = value_of(input.ConsumeRandomLengthString(kPathCapacity - 1));
    const std::string stored_line = input.ConsumeRemainingBytesAsString();
    const std::string line = value_of(stored_line);

    const char* tail = command_tail(line.c_str());
    FUZZ_CHECK(tail >= line.c_str() && tail <= line.c_str() + line.size());
    FUZZ_CHECK(tail == expected_tail(line));

    fake::reset();
    reset_launch_state();
    path = "C:\\" + path.substr(0, kPathCapacity - 4);
    FUZZ_CHECK(text::copy(g_state.launcher_path, path.c_str()) == 1);
    if (has_options) fake::set_config(CFG_RUNTIME_OPTIONS, options);
    if (has_arguments) fake::set_config(CFG_APP_ARGUMENTS, arguments);
    const int built = build_runtime_args(tail);

    // The string stays inside its field, whatever happened.
    FUZZ_CHECK(std::memchr(g_state.runtime_args, 0, kRuntimeArgsCapacity) != nullptr);

    const std::string option_value = has_options ? value_of(options) : "";
    const std::string argument_value = has_arguments ? value_of(arguments) : "";
    std::string expected = option_value;
    if (!expected.empty()) expected += ' ';
    expected += "-jar \"" + path + "\"";
    if (!argument_value.empty()) expected += " " + argument_value;
    if (tail[0] != '\0') expected += " " + std::string(tail);
    const bool fits = option_value.size() < kRuntimeArgsCapacity &&
                      argument_value.size() < kAppArgumentsCapacity &&
                      expected.size() < kRuntimeArgsCapacity;
    FUZZ_CHECK(built == (fits ? 1 : 0));
    if (built) FUZZ_CHECK(expected == g_state.runtime_args);
    return 0;
}
