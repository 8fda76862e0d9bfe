// The registry search over arbitrary subkey names and "JavaHome" values
// (no NUL, longer than the buffers, anything): it chooses the greatest name
// inside the version window, writes a home that fits with room for
// "\bin\javaw.exe" or leaves the buffer as it was, and closes every key.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/launch_state.h"
#include "core/text.h"
#include "fuzz/fuzz_support.h"
#include "platform/fake/fake.h"
#include "runtime/java_runtime.h"
#include "runtime/installed_runtime.h"

namespace {

std::string c_text(const std::string& text) { return text.substr(0, text.find('\0')); }

bool in_window(const std::string& name, const std::string& min, const std::string& max) {
    if (text::compare(name.c_str(), min.c_str()) < 0) return false;
    return max.empty() || text::compare(name.c_str(), max.c_str()) <= 0;
}

// The names a scan of `key` sees: those before the first that does not fit
// the 1024-character name buffer.
std::vector<std::string> scanned_names(const char* key) {
    std::vector<std::string> names;
    auto found = fake::registry().keys.find(key);
    if (found == fake::registry().keys.end()) return names;
    for (const std::string& name : found->second.subkeys) {
        if (name.size() + 1 > kRegistryTextCapacity) break;
        names.push_back(c_text(name));
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    fake::reset();
    reset_launch_state();
    const std::string min = c_text(input.ConsumeRandomLengthString(kVersionCapacity - 1));
    const std::string max = c_text(input.ConsumeRandomLengthString(kVersionCapacity - 1));
    text::copy(g_state.min_version, min.c_str());
    text::copy(g_state.max_version, max.c_str());
    const int subkeys = input.ConsumeIntegralInRange(0, 12);
    for (int i = 0; i < subkeys && input.remaining_bytes() > 0; ++i) {
        const char* key = input.ConsumeBool() ? kJreKey : kJdkKey;
        const std::string name = input.ConsumeRandomLengthString(1100);
        const std::string path = std::string(key) + "\\" + name;
        fake::registry().add_key(path);
        if (input.ConsumeBool()) {
            const std::string home = input.ConsumeRandomLengthString(1100);
            fake::registry().set_bytes(path, kJavaHomeValue, {home.begin(), home.end()});
        }
    }
    char* home = g_state.runtime_home;
    std::memset(home, 0x5a, kPathCapacity);
    home[kPathCapacity - 1] = '\0';
    const std::string before(home, kPathCapacity);

    const int found = find_installed_runtime();

    FUZZ_CHECK(fake::registry().open_keys.empty());
    FUZZ_CHECK(std::memchr(g_state.best_version, 0, kVersionCapacity) != nullptr);
    const std::string best = g_state.best_version;
    if (g_state.runtime_kind != RUNTIME_NONE) {
        FUZZ_CHECK(in_window(best, min, max));
    }
    // No name that the scans saw and could hold is greater than the best
    // (which starts empty, so an empty name is never taken).
    for (const char* key : {kJreKey, kJdkKey}) {
        for (const std::string& name : scanned_names(key)) {
            if (!name.empty() && name.size() < kVersionCapacity && in_window(name, min, max)) {
                FUZZ_CHECK(g_state.runtime_kind != RUNTIME_NONE);
                FUZZ_CHECK(text::compare(name.c_str(), best.c_str()) <= 0);
            }
        }
    }
    if (!found) {
        FUZZ_CHECK(std::string(home, kPathCapacity) == before);
        return 0;
    }
    const size_t length = std::strlen(home);
    FUZZ_CHECK(length + kRuntimeExeLength < kPathCapacity);
    const char* key = g_state.runtime_kind == RUNTIME_JRE ? kJreKey : kJdkKey;
    const auto& value =
        fake::registry().keys[std::string(key) + "\\" + best].values[kJavaHomeValue].bytes;
    std::string expected = c_text(std::string(value.begin(), value.end()));
    if (g_state.runtime_kind == RUNTIME_JDK) expected += kJdkRuntimeFolder;
    FUZZ_CHECK(expected == home);
    return 0;
}
