/*
 * Turns a system error code into a short fixed text by searching a constant table from top to
 * bottom; the result is a string constant, which the caller must not free.
 */
#include "launcher/error_text.h"

namespace {

// The bounds have 16 bits but the code looked up has 32; comparing widens the bounds, so 0x10005
// matches no row instead of being taken for 5.
struct CodeText {
    uint16_t first;
    uint16_t last;
    const char* text;
};

const char kNoSuchFile[] = "No such file or directory";
const char kPermissionDenied[] = "Permission denied";
const char kExecFormat[] = "Exec format error";
const char kNotEnoughSpace[] = "Not enough space";

// Single codes and ranges, both ends included.
const CodeText kTable[] = {
    {2, 3, kNoSuchFile},
    {15, 15, kNoSuchFile},
    {18, 18, kNoSuchFile},
    {53, 53, kNoSuchFile},
    {67, 67, kNoSuchFile},
    {161, 161, kNoSuchFile},
    {206, 206, kNoSuchFile},
    {5, 5, kPermissionDenied},
    {16, 16, kPermissionDenied},
    {19, 36, kPermissionDenied},
    {65, 65, kPermissionDenied},
    {82, 83, kPermissionDenied},
    {108, 108, kPermissionDenied},
    {132, 132, kPermissionDenied},
    {158, 158, kPermissionDenied},
    {167, 167, kPermissionDenied},
    {11, 11, kExecFormat},
    {188, 202, kExecFormat},
    {7, 9, kNotEnoughSpace},
    {1816, 1816, kNotEnoughSpace},
    {10, 10, "Arg list too long"},
    {6, 6, "Bad file descriptor"},
    {114, 114, "Bad file descriptor"},
    {130, 130, "Bad file descriptor"},
    {4, 4, "Too many open files"},
    {17, 17, "Improper link"},
    {89, 89, "Resource temporarily unavailable"},
    {164, 164, "Resource temporarily unavailable"},
    {215, 215, "Resource temporarily unavailable"},
    {80, 80, "File exists"},
    {183, 183, "File exists"},
    {109, 109, "Broken pipe"},
    {112, 112, "No space left on device"},
    {128, 129, "No child processes"},
    {145, 145, "Directory not empty"},
};

}  // namespace

const char* error_text(uint32_t code) {
    for (const CodeText& row : kTable) {
        // No two rows overlap, so their order does not affect the result; code 32, for example,
        // falls within 19 to 36 and gives "Permission denied".
        if (code >= row.first && code <= row.last) return row.text;
    }
    // Codes outside every row end here, 0 and 37 among them, so the result is never null.
    return "Invalid argument";
}
