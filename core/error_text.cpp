#include "core/error_text.h"

namespace {

// Every text once, each ended by its NUL, numbered from 0 in this order. The
// last one is the text of every code the table does not hold. Numbers
// rather than pointers keep the table small and free of relocations.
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
const uint8_t kOtherCode = 14;

// Codes `first` to `first + span`, both ends included, and their text.
struct CodeText {
    uint16_t first;
    uint8_t span;
    uint8_t text;
};

const CodeText kTable[] = {
    {2, 1, 0},    {15, 0, 0},   {18, 0, 0},   {53, 0, 0},   {67, 0, 0},  {161, 0, 0},
    {206, 0, 0},  {5, 0, 1},    {16, 0, 1},   {19, 17, 1},  {65, 0, 1},  {82, 1, 1},
    {108, 0, 1},  {132, 0, 1},  {158, 0, 1},  {167, 0, 1},  {11, 0, 2},  {188, 14, 2},
    {7, 2, 3},    {1816, 0, 3}, {10, 0, 4},   {6, 0, 5},    {114, 0, 5}, {130, 0, 5},
    {4, 0, 6},    {17, 0, 7},   {89, 0, 8},   {164, 0, 8},  {215, 0, 8}, {80, 0, 9},
    {183, 0, 9},  {109, 0, 10}, {112, 0, 11}, {128, 1, 12}, {145, 0, 13},
};

}  // namespace

const char* error_text(uint32_t code) {
    uint8_t number = kOtherCode;
    for (const CodeText& row : kTable) {
        // Below `first` the difference wraps round to a large number.
        if (code - row.first <= row.span) {
            number = row.text;
            break;
        }
    }
    const char* text = kTexts;
    for (; number > 0; --number) {
        while (*text != '\0') ++text;
        ++text;
    }
    return text;
}
