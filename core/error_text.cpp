#include "core/error_text.h"

// Never defined, and not constexpr: a row that codes() rejects stops the
// table below from compiling.
void error_text_row_out_of_range();

namespace {

// Every text once, each ended by its NUL. The last one is the text of every
// code the rows below do not hold. Walking the texts alongside the rows
// keeps the table small and free of relocations.
const char kTexts[] =
    "No such file or directory\0"         // 0
    "Permission denied\0"                 // 1
    "Exec format error\0"                 // 2
    "Not enough space\0"                  // 3
    "Arg list too long\0"                 // 4
    "Bad file descriptor\0"               // 5
    "Too many open files\0"               // 6
    "Improper link\0"                     // 7
    "Resource temporarily unavailable\0"  // 8
    "File exists\0"                       // 9
    "Broken pipe\0"                       // 10
    "No space left on device\0"           // 11
    "No child processes\0"                // 12
    "Directory not empty\0"               // 13
    "Invalid argument";                   // 14: every other code

// The codes `first` to `last` as one 16-bit row: `first` in the upper 11
// bits, `last - first` in the lower 5. No row is 0: code 0 is no error.
constexpr uint16_t codes(uint32_t first, uint32_t last) {
    if (first == 0 || first >= 2048 || last < first || last - first >= 32)
        error_text_row_out_of_range();
    return static_cast<uint16_t>(first << 5 | (last - first));
}

// The rows of each text in the order of kTexts, one text a line, each
// text's rows ended by a 0.
// clang-format off
constexpr uint16_t kRows[] = {
    codes(2, 3), codes(15, 15), codes(18, 18), codes(53, 53), codes(67, 67), codes(161, 161),
        codes(206, 206), 0,
    codes(5, 5), codes(16, 16), codes(19, 36), codes(65, 65), codes(82, 83), codes(108, 108),
        codes(132, 132), codes(158, 158), codes(167, 167), 0,
    codes(11, 11), codes(188, 202), 0,
    codes(7, 9), codes(1816, 1816), 0,
    codes(10, 10), 0,
    codes(6, 6), codes(114, 114), codes(130, 130), 0,
    codes(4, 4), 0,
    codes(17, 17), 0,
    codes(89, 89), codes(164, 164), codes(215, 215), 0,
    codes(80, 80), codes(183, 183), 0,
    codes(109, 109), 0,
    codes(112, 112), 0,
    codes(128, 129), 0,
    codes(145, 145), 0,
};
// clang-format on

}  // namespace

const char* error_text(uint32_t code) {
    const char* text = kTexts;
    for (const uint16_t row : kRows) {
        if (row == 0) {
            while (*text != '\0') ++text;
            ++text;
        } else if (code - (row >> 5) <= (row & 31u)) {
            // Below `first` the difference wraps round to a large number.
            return text;
        }
    }
    return text;
}
