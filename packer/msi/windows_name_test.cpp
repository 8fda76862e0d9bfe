/*
 * Pins down which names the check refuses and which pairs of names share a key. Refusals are
 * tested as yes or no, so the wording of a problem can change without breaking these tests.
 */
#include "packer/msi/windows_name.h"

#include <gtest/gtest.h>

namespace packer {
namespace {

TEST(WindowsName, RefusesWhatWindowsTakesAsAnotherNameOrADevice) {
    struct Case {
        const char* name;
        bool refused;
    };
    // Many cases sit on either side of a limit: 0x1f is refused but 0x7f is not, COM0 is a device
    // but COM10 is not, and "nul_" differs from NUL by one character.
    const Case cases[] = {
        {"javaw.exe", false},   {"it's.dll", false},   {"[x] {y} #z", false},
        {"Café", false},        {".hidden", false},    {"a.b.c", false},
        {"CONSOLE", false},     {"COM10", false},      {"LPT", false},
        {"nul_", false},        {"com", false},        {"", true},
        {".", true},            {"..", true},          {"a\\b", true},
        {"a/b", true},          {"c:", true},          {"a*", true},
        {"a?", true},           {"\"a\"", true},       {"<a>", true},
        {"a|b", true},          {"a\x7f", false},      {"a\x1f", true},
        {"name.", true},        {"name ", true},       {"CON", true},
        {"con.txt", true},      {"Con .txt", true},    {"PRN", true},
        {"aux.tar.gz", true},   {"NUL", true},         {"COM0", true},
        {"com9.dll", true},     {"LPT1", true},        {"lpt\xc2\xb9", true},
        {"COM\xc2\xb3.log", true},
    };
    // The name is printed on failure because all cases share this one expectation.
    for (const Case& c : cases)
        EXPECT_EQ(windows_name_problem(c.name).has_value(), c.refused) << '"' << c.name << '"';
}

TEST(WindowsName, KeyIsTheSameForNamesEqualButForCase) {
    EXPECT_EQ(windows_name_key("Jli.DLL"), windows_name_key("jli.dll"));
    EXPECT_EQ(windows_name_key("CAFÉ"), windows_name_key("café"));
    // A backslash is kept as it is, so whole relative paths can be compared too.
    EXPECT_EQ(windows_name_key("lib\\Security"), windows_name_key("LIB\\security"));
    EXPECT_NE(windows_name_key("a.dll"), windows_name_key("b.dll"));
    // U+00F7 and U+00D7 (division and multiplication signs) are no pair.
    EXPECT_NE(windows_name_key("\xc3\xb7"), windows_name_key("\xc3\x97"));
}

}  // namespace
}  // namespace packer
