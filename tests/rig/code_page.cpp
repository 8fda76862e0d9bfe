/*
 * Converts strings between Windows-1252 bytes and UTF-8 one character at a time, with one table
 * serving both directions: decoding indexes it, encoding searches it. Bytes below 0x80 and from
 * 0xA0 up bypass the table. No state is kept between calls.
 */
#include "tests/rig/code_page.h"

#include <cstdint>
#include <stdexcept>

namespace rig {
namespace {

// Bytes 0x80 to 0x9F; from 0xA0 up a byte is its own code point.
const char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Three bytes are the longest form needed, since the largest value in kHigh is 0x2122.
void append_utf8(std::string* out, char32_t c) {
    if (c < 0x80) {
        *out += static_cast<char>(c);
    } else if (c < 0x800) {
        *out += static_cast<char>(0xC0 | (c >> 6));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out += static_cast<char>(0xE0 | (c >> 12));
        *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string utf8_of_ansi(const std::string& bytes) {
    std::string out;
    for (unsigned char b : bytes) {
        append_utf8(&out, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : static_cast<char32_t>(b));
    }
    return out;
}

std::string ansi_of_utf8(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        char32_t c = b;
        size_t length = 1;
        // A lead byte of 0xF0 or more starts a character above U+FFFF, which the table cannot
        // hold.
        if (b >= 0xF0) {
            throw std::runtime_error("not in code page 1252: " + text);
        } else if (b >= 0xE0 && i + 2 < text.size()) {
            c = ((b & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F);
            length = 3;
        } else if (b >= 0xC0 && i + 1 < text.size()) {
            c = ((b & 0x1F) << 6) | (text[i + 1] & 0x3F);
            length = 2;
        }
        i += length;
        if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
            out += static_cast<char>(c);
            continue;
        }
        bool found = false;
        // 0xE2 0x82 0xAC decodes to 0x20AC, found at k = 0, so it becomes byte 0x80. Undefined
        // bytes such as 0x81 are in the table too, so they survive a round trip.
        for (int k = 0; k < 32 && !found; ++k) {
            if (kHigh[k] == c) {
                out += static_cast<char>(0x80 + k);
                found = true;
            }
        }
        if (!found) throw std::runtime_error("not in code page 1252: " + text);
    }
    return out;
}

}  // namespace rig
