// The variables of the packed texts over any text, environment, launcher
// path, text already in the destination and capacity: the result is the
// one a plain model of the rules gives, or, when that would not fit, the
// destination is left as it was. Never a byte written past the capacity.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/launch_state.h"
#include "core/text.h"
#include "fuzz/fuzz_support.h"
#include "launcher/expand_variables.h"
#include "platform/fake/fake.h"

namespace {

bool same_in_any_case(const std::string& left, const char* right) {
    if (left.size() != std::strlen(right)) return false;
    for (size_t i = 0; i < left.size(); ++i)
        if ((left[i] | 0x20) != (right[i] | 0x20)) return false;
    return true;
}

// The rules, written plainly over strings.
std::string model(const std::string& source, const std::string& path, size_t last_backslash) {
    std::string out;
    for (size_t at = 0; at < source.size();) {
        const size_t close = source[at] == '%' ? source.find('%', at + 1) : std::string::npos;
        if (close == std::string::npos) {
            out += source[at++];
            continue;
        }
        const std::string name = source.substr(at + 1, close - at - 1);
        const std::string written = source.substr(at, close - at + 1);
        at = close + 1;
        if (name.empty()) {
            out += '%';
        } else if (name.size() >= 128) {
            out += written;
        } else if (same_in_any_case(name, "exedir")) {
            out += path.substr(0, last_backslash);
        } else if (same_in_any_case(name, "exefile")) {
            out += path;
        } else {
            const auto found = fake::files().environment.find(name);
            // An empty value reads as none, as the system gives it.
            const bool set = found != fake::files().environment.end() && !found->second.empty();
            out += set ? found->second : written;
        }
    }
    return out;
}

std::string until_nul(const std::string& text) { return text.substr(0, text.find('\0')); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    fake::reset();
    reset_launch_state();
    const std::string folder = until_nul(input.ConsumeRandomLengthString(120));
    const std::string name = until_nul(input.ConsumeRandomLengthString(60));
    const std::string path = "C:\\" + folder + "\\" + name;
    text::copy(g_state.launcher_path, path.c_str());
    g_state.last_backslash = static_cast<int32_t>(path.rfind('\\'));
    const int variables = input.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < variables; ++i) {
        const std::string key = until_nul(input.ConsumeRandomLengthString(140));
        fake::files().environment[key] = until_nul(input.ConsumeRandomLengthString(300));
    }
    const uint32_t capacity = input.ConsumeIntegralInRange<uint32_t>(1, 600);
    const std::string prefix = until_nul(input.ConsumeRandomLengthString(capacity - 1));
    const std::string source = until_nul(input.ConsumeRemainingBytesAsString());

    // A guard after the capacity shows a write past it.
    std::vector<char> destination(capacity + 16, '#');
    std::memcpy(destination.data(), prefix.c_str(), prefix.size() + 1);
    const int fitted = append_expanded(destination.data(), capacity, source.c_str());
    for (size_t i = capacity; i < destination.size(); ++i) FUZZ_CHECK(destination[i] == '#');

    const std::string expected = prefix + model(source, path, path.rfind('\\'));
    const bool fits = expected.size() < capacity;
    FUZZ_CHECK(fitted == (fits ? 1 : 0));
    FUZZ_CHECK(std::memchr(destination.data(), 0, capacity) != nullptr);
    FUZZ_CHECK(std::string(destination.data()) == (fits ? expected : prefix));
    return 0;
}
