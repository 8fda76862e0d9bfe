// The configuration readers over arbitrary stored bytes: entries without a
// NUL, longer than their destination, empty. Each read gives the value
// whole or leaves the destination untouched, and never reads past the
// stored bytes (the fake hands out blocks of exactly their size). Then a
// whole launch runs on a configuration made of such entries: it ends with
// at most one message, and with status 1 exactly when nothing started.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "core/launch_state.h"
#include "fuzz/fuzz_support.h"
#include "launcher/process_start.h"
#include "platform/fake/fake.h"

namespace {

// Every entry the launcher reads, in its reading order.
const uint16_t kEntries[] = {
#define CONFIG_ENTRY(id, name, kind, capacity, key, help) name,
#include "config/entries.def"
#undef CONFIG_ENTRY
};

const uint32_t kCapacities[] = {
    1, kFlagCapacity, kTitleCapacity, kPathCapacity, kAppArgumentsCapacity, kRuntimeArgsCapacity};

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// One entry read into destinations of every capacity, each a block of
// exactly that size, against what the stored bytes say.
void check_reads(const std::vector<uint8_t>& stored) {
    fake::reset();
    reset_launch_state();
    fake::set_config_bytes(CFG_RUNTIME_DIR, stored);
    const void* nul = stored.empty() ? nullptr : std::memchr(stored.data(), 0, stored.size());
    const size_t length = nul == nullptr ? 0 : static_cast<const uint8_t*>(nul) - stored.data();
    for (uint32_t capacity : kCapacities) {
        auto destination = std::make_unique<char[]>(capacity);
        std::memset(destination.get(), 0x5a, capacity);
        const ConfigRead read =
            read_config_entry(nullptr, CFG_RUNTIME_DIR, destination.get(), capacity);
        if (nul == nullptr) {
            FUZZ_CHECK(read == ConfigRead::missing);
        } else if (length >= capacity) {
            FUZZ_CHECK(read == ConfigRead::too_long);
        } else {
            FUZZ_CHECK(read == ConfigRead::found);
            FUZZ_CHECK(std::memcmp(destination.get(), stored.data(), length + 1) == 0);
        }
        const size_t written = read == ConfigRead::found ? length + 1 : 0;
        for (size_t i = written; i < capacity; ++i) FUZZ_CHECK(destination[i] == 0x5a);
    }
    // A flag is on for "true" in any letter case, and for nothing else.
    bool on = nul != nullptr && length == 4;
    for (size_t i = 0; on && i < 4; ++i) {
        const char c = static_cast<char>(stored[i]);
        on = (c | 0x20) == "true"[i];
    }
    FUZZ_CHECK(load_config_flag(nullptr, CFG_RUNTIME_DIR) == (on ? 1 : 0));
    // The time-out's number format, over any text (UBSan watches the sum).
    if (nul != nullptr) parse_decimal_entry(reinterpret_cast<const char*>(stored.data()));
}

// A whole launch from a configuration of these entries, beside a bundled
// runtime; the child never ends by itself.
void check_launch(FuzzedDataProvider& input) {
    fake::reset();
    reset_launch_state();
    fake::files().add_file("C:\\Apps\\jre\\bin\\javaw.exe", 5000);
    fake::registry().set_string("SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.8.0", "JavaHome",
                                "C:\\Apps\\jre");
    void* image = reinterpret_cast<void*>(0x5000);
    fake::resources().images[SPLASH_BITMAP] = image;
    fake::ui().image_sizes[image] = {200, 100};
    fake::ui().add_window("Demo App");
    fake::ui().tick_limit = 20;
    for (uint16_t id : kEntries) {
        if (input.remaining_bytes() == 0) break;
        if (input.ConsumeBool())
            fake::set_config_bytes(id, bytes_of(input.ConsumeRandomLengthString(300)));
    }
    fake::process().command_line = "\"C:\\Apps\\demo.exe\" " + input.ConsumeRandomLengthString(100);

    uint32_t status = 0xDEAD;
    bool waited_for_ever = false;
    try {
        process_start();
    } catch (const fake::ProcessExit& exit) {
        status = exit.status;
    } catch (const fake::LoopStalled&) {
        waited_for_ever = true;  // waiting for a child that never ends
    }
    const size_t children = fake::process().children.size();
    FUZZ_CHECK(fake::calls_of("message_box").size() <= 1);
    FUZZ_CHECK(children <= 1);
    if (waited_for_ever) {
        FUZZ_CHECK(children == 1 && (g_state.wait_for_child || g_state.splash_visible));
    } else {
        FUZZ_CHECK((status == 1) == (children == 0));
    }
    FUZZ_CHECK(fake::registry().open_keys.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    check_reads(bytes_of(input.ConsumeRandomLengthString(3000)));
    check_launch(input);
    return 0;
}
