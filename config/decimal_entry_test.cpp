// The number format of the decimal entries, held to the splash time-out's range.
#include <gtest/gtest.h>

#include "config/decimal_entry.h"
#include "config/splash_timeout.h"

namespace {

struct TimeoutCase {
    const char* stored;
    int32_t number;
    bool accepted;
};

bool accepted(int32_t number) { return number >= kSplashTimeoutMin && number <= kSplashTimeoutMax; }

TEST(DecimalEntry, NumberFormatTable) {
    const TimeoutCase cases[] = {
        {"30", 30, true},     {"  30", 30, true},   {"\t\t30", 30, true},
        {" \n\v\f\r30", 30, true},                  {"+30", 30, true},
        {"030", 30, true},    {"30s", 30, true},    {"30 sec", 30, true},
        {"1.5", 1, true},     {"1", 1, true},       {"900", 900, true},
        {"901", 901, false},  {"0", 0, false},      {"", 0, false},
        {"abc", 0, false},    {"0x1E", 0, false},   {"+ 5", 0, false},
        {"--5", 0, false},    {"-5", -5, false},    {"+-5", 0, false},
        {"999999999", 999999999, false},            {"-0", 0, false},
        {"0900", 900, true},  {"000000001", 1, true},
    };
    for (const TimeoutCase& c : cases) {
        EXPECT_EQ(parse_decimal_entry(c.stored), c.number) << '"' << c.stored << '"';
        EXPECT_EQ(accepted(parse_decimal_entry(c.stored)), c.accepted) << '"' << c.stored << '"';
    }
}

TEST(DecimalEntry, DigitsBeyondThirtyTwoBitsStopAdding) {
    EXPECT_EQ(parse_decimal_entry("99999999999999"), 999999999);
    EXPECT_EQ(parse_decimal_entry("2147483647"), 2147483647);
    EXPECT_EQ(parse_decimal_entry("-2147483647"), -2147483647);
}

}  // namespace
