// The error text table of a failed start, row by row.
#include <gtest/gtest.h>

#include <vector>

#include "core/error_text.h"

namespace {

struct Row {
    const char* text;
    std::vector<uint32_t> codes;
};

// Both ends are included. `last` must be below 0xFFFFFFFF, or the counter would wrap to 0 and the
// loop would not end.
std::vector<uint32_t> range(uint32_t first, uint32_t last) {
    std::vector<uint32_t> out;
    for (uint32_t code = first; code <= last; ++code) out.push_back(code);
    return out;
}

// `a` is taken by value, so the caller's list stays as it was and the extended copy is returned.
std::vector<uint32_t> join(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The codes under "Invalid argument" include direct neighbours of the table's rows, such as 37
// after 19 to 36, and 187 and 203 around 188 to 202. A row one code too wide fails there. 0 and
// 0xFFFFFFFF try the wrap-round in the range test.
TEST(ErrorText, EveryRowOfTheTable) {
    const Row rows[] = {
        {"No such file or directory", {2, 3, 15, 18, 53, 67, 161, 206}},
        {"Permission denied",
         join({5, 16, 33, 65, 82, 83, 108, 132, 158, 167}, range(19, 36))},
        {"Exec format error", join({11}, range(188, 202))},
        {"Not enough space", {7, 8, 9, 1816}},
        {"Arg list too long", {10}},
        {"Bad file descriptor", {6, 114, 130}},
        {"Too many open files", {4}},
        {"Improper link", {17}},
        {"Resource temporarily unavailable", {89, 164, 215}},
        {"File exists", {80, 183}},
        {"Broken pipe", {109}},
        {"No space left on device", {112}},
        {"No child processes", {128, 129}},
        {"Directory not empty", {145}},
        {"Invalid argument",
         {0, 1, 12, 13, 14, 37, 52, 54, 66, 68, 81, 84, 87, 131, 160, 162, 187, 203, 205, 207,
          214, 216, 1815, 1817, 0xFFFFFFFF}},
    };
    for (const Row& row : rows) {
        // The texts are compared by content, and the failing code is printed because one row
        // covers many.
        for (uint32_t code : row.codes) EXPECT_STREQ(error_text(code), row.text) << code;
    }
}

}  // namespace
