// Reading configuration entries: strings and flags, with every capacity
// outcome.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "config/config.h"
#include "core/launch_state.h"
#include "platform/fake/fake.h"
#include "platform/process.h"

namespace {

// The fake platform is put back to a clean state before each test. SetUp runs once per TEST_F, so
// tests that loop over several cases call fake::reset() again inside the loop.
class LoadConfig : public ::testing::Test {
protected:
    void SetUp() override { fake::reset(); }
};

// Copies exactly the characters given and adds no NUL, so each case decides for itself whether its
// entry is terminated. A string built with an explicit length keeps its inner NULs.
std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

struct FlagCase {
    std::optional<std::vector<uint8_t>> stored;  // nullopt: missing
    int32_t on;
};

// The flag result merges every failure into 0: a missing entry, an unterminated one and one too
// long for the buffer look the same as "false". The 0xD4 case is 'T' (0x54) with its top bit set:
// or-ing in 0x20 gives 0xF4, not 0x74, so it is no match.
TEST_F(LoadConfig, FlagIsOnOnlyForTrueInAnyLetterCase) {
    // Appending '\0' to a std::string makes the NUL a counted character, so bytes_of carries it
    // into the entry. Without it a case would read as missing.
    auto z = [](const std::string& text) { return bytes_of(text + '\0'); };
    const FlagCase cases[] = {
        {z("true"), 1},       {z("TRUE"), 1},          {z("tRuE"), 1},
        {z("True"), 1},       {bytes_of(std::string("true\0junk", 9)), 1},
        {z("yes"), 0},        {z("1"), 0},             {z(" true"), 0},
        {z("true "), 0},      {z(""), 0},              {z("tru"), 0},
        {z("truee"), 0},      {z("false"), 0},         {z("true\t"), 0},
        {z("trve"), 0},       {z("\xd4rue"), 0},
        {std::nullopt, 0},
        {bytes_of("true"), 0},          // no NUL within the entry: missing
        {z("truexxxxx"), 0},            // 9 characters: read, and not true
        {z("true      "), 0},           // 10 characters: too long for the buffer
    };
    for (const FlagCase& c : cases) {
        // Clears the entry of the previous case; otherwise the nullopt case would still find the
        // value stored before it.
        fake::reset();
        if (c.stored) fake::set_config_bytes(109, *c.stored);
        EXPECT_EQ(load_config_flag(nullptr, 109), c.on)
            << (c.stored ? std::string(c.stored->begin(), c.stored->end()) : "(missing)");
    }
}

// What a read of a 128-byte destination gives and leaves.
struct StringCase {
    const char* name;
    std::optional<std::vector<uint8_t>> stored;
    int32_t result;
    std::string destination;  // after the read; "keep" is what it held
};

// The boundary lies between 127 and 128 characters: 127 and the NUL fill the 128-byte destination,
// while 128 characters reach the capacity and are refused with nothing copied.
TEST_F(LoadConfig, StringReadIsWholeOrNothing) {
    const std::string full(127, 'a');
    const StringCase cases[] = {
        {"plain", bytes_of(std::string("Demo Setup") + '\0'), 1, "Demo Setup"},
        {"lone NUL", std::vector<uint8_t>{0}, 1, ""},
        {"filled to the last byte", bytes_of(full + '\0'), 1, full},
        {"first NUL ends it", bytes_of(std::string("ab\0cd\0", 6)), 1, "ab"},
        {"missing", std::nullopt, 0, "keep"},
        {"too long by one", bytes_of(full + "a" + '\0'), 0, "keep"},
        {"no NUL", bytes_of("Demo"), 0, "keep"},
        {"empty entry", std::vector<uint8_t>{}, 0, "keep"},
        {"bytes in the ANSI code page", bytes_of(std::string("D\xe9mo\x81\x40") + '\0'), 1, "D\xe9mo\x81\x40"},
    };
    for (const StringCase& c : cases) {
        fake::reset();
        // An empty vector is still stored, unlike nullopt. With 0 stored bytes the search for a
        // NUL ends at once and the entry counts as missing.
        if (c.stored) fake::set_config_bytes(111, *c.stored);
        char destination[kTitleCapacity];
        // The filler must go in first: it exposes a stray write in the last byte, and "keep" with
        // its NUL then makes the buffer a readable string for the cases that leave it untouched.
        std::memset(destination, 'x', sizeof destination);
        std::strcpy(destination, "keep");
        // Passing the array itself picks the template overload, which takes the capacity 128 from
        // the array's type.
        EXPECT_EQ(load_config_string(nullptr, 111, destination), c.result) << c.name;
        EXPECT_EQ(std::string(destination), c.destination) << c.name;
        // Nothing past the value's NUL is written.
        EXPECT_EQ(destination[sizeof destination - 1],
                  c.destination.size() == 127 ? '\0' : 'x') << c.name;
    }
}

TEST_F(LoadConfig, ReadTellsMissingFromTooLong) {
    fake::set_config(202, std::string(1024, 'a'));
    fake::set_config_bytes(201, bytes_of("no nul"));
    char destination[1024] = "keep";
    EXPECT_EQ(read_config_entry(nullptr, 202, destination, sizeof destination),
              ConfigRead::too_long);
    EXPECT_EQ(read_config_entry(nullptr, 201, destination, sizeof destination),
              ConfigRead::missing);
    EXPECT_EQ(read_config_entry(nullptr, 203, destination, sizeof destination),
              ConfigRead::missing);
    EXPECT_STREQ(destination, "keep");
    fake::set_config(202, std::string(1023, 'a'));
    EXPECT_EQ(read_config_entry(nullptr, 202, destination, sizeof destination),
              ConfigRead::found);
    EXPECT_EQ(std::strlen(destination), 1023u);
}

TEST_F(LoadConfig, LooksUpRcdataUnderTheNeutralLanguageWithTheLow16BitsOfTheId) {
    fake::set_config(111, "Title");
    // Written straight into the resource map to choose the language: the key is type 10, id 112,
    // language 0x0409. The value is a valid "true", so only the language can make the flag read 0.
    fake::resources().launcher()[{10, 112, 0x0409}] = bytes_of(std::string("true") + '\0');
    char destination[kTitleCapacity] = "";
    // 0x10000 + 111 has the low 16 bits 111, so it must find the same entry; the call record
    // checked below shows the id already cut down.
    EXPECT_EQ(load_config_string(nullptr, 0x10000 + 111, destination), 1);
    EXPECT_STREQ(destination, "Title");
    EXPECT_EQ(load_config_flag(nullptr, 112), 0);  // only under another language
    EXPECT_EQ(fake::calls_of("find_resource").front(), "find_resource null 10 111 0x400");
}

TEST_F(LoadConfig, EachFailedPlatformStepCountsAsMissing) {
    // The steps are listed in the order read_config_entry calls them. The size has no check of its
    // own: a size of 0 makes the scanned length equal the stored length at once, which already
    // means missing.
    for (const char* step : {"find_resource", "load_resource", "lock_resource", "sizeof_resource"}) {
        fake::reset();
        fake::set_config(111, "Title");
        fake::fail_call_of(step, 1);
        char destination[kTitleCapacity] = "keep";
        EXPECT_EQ(load_config_string(nullptr, 111, destination), 0) << step;
        EXPECT_STREQ(destination, "keep") << step;
    }
}

TEST_F(LoadConfig, ReadsThroughTheModuleItIsGiven) {
    fake::set_config(111, "Title");
    platform::ModuleHandle module = platform::load_library("C:\\Apps\\demo.exe");
    char destination[kTitleCapacity] = "";
    EXPECT_EQ(load_config_string(module, 111, destination), 1);
    EXPECT_STREQ(destination, "Title");
    // The record must name lib1, the handle given, where a read through the main module shows
    // null. This catches a lookup that drops its module argument.
    EXPECT_EQ(fake::calls_of("find_resource").front(), "find_resource lib1 10 111 0x400");
}

}  // namespace
