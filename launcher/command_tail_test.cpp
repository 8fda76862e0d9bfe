// The command tail cut from the process command line, and the show state.
#include <gtest/gtest.h>

#include "launcher/command_tail.h"
#include "launcher/process_start.h"

namespace {

struct TailCase {
    const char* line;
    const char* tail;
};

TEST(CommandTail, CutsTheProgramNameAsTheWalkSays) {
    const TailCase cases[] = {
        {"\"C:\\Apps\\demo.exe\"", ""},
        {"\"C:\\Apps\\demo.exe\"  report.txt --fast", "report.txt --fast"},
        {"\"C:\\My Apps\\demo.exe\" a", "a"},
        {"C:\\Apps\\demo.exe a b", "a b"},
        {"demo.exe\t \tx", "x"},
        {"demo.exe", ""},
        {"demo.exe   ", ""},
        {"demo.exe a  ", "a  "},
        {"demo.exe a \"b c\" \"d", "a \"b c\" \"d"},
        // A quote inside the name toggles quoting; the blank inside counts.
        {"C:\\\"My Apps\"\\demo.exe x", "x"},
        {"C:\\\"My Apps\\demo.exe x", ""},  // never closed: all of it is the name
        {"\"\" x", "x"},
        {"", ""},
        {" x", "x"},
        // Every code from 1 to 32 ends the name and is skipped after it.
        {"demo.exe\x01\x1f\x20x", "x"},
        {"demo.exe\r\nx", "x"},
        // Bytes above 127 belong to the name (a double-byte character, here
        // the Shift-JIS full-width blank, is not a separator) and reach the
        // tail unchanged.
        {"demo\x81\x40x.exe a", "a"},
        {"demo.exe \xe9t\xe9 \x82\xa0", "\xe9t\xe9 \x82\xa0"},
    };
    for (const TailCase& c : cases) EXPECT_STREQ(command_tail(c.line), c.tail) << c.line;
}

TEST(CommandTail, AnAbsentCommandLineCountsAsEmpty) { EXPECT_STREQ(command_tail(nullptr), ""); }

TEST(CommandTail, TheTailIsPartOfTheLineNotACopy) {
    const char line[] = "demo.exe  tail";
    EXPECT_EQ(command_tail(line), line + 10);
}

TEST(ShowState, TakesTheStartupValueOnlyWhenItsFlagIsSet) {
    EXPECT_EQ(show_state_of({platform::kStartfUseShowWindow, 7}), 7);
    EXPECT_EQ(show_state_of({platform::kStartfUseShowWindow | 0x100, 0}), 0);
    EXPECT_EQ(show_state_of({0, 7}), 10);
    EXPECT_EQ(show_state_of({0x100, 3}), 10);
}

}  // namespace
