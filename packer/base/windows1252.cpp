#include "packer/base/windows1252.h"

#include <cstdint>
#include <cstdio>
#include <optional>

namespace packer {
namespace {

// Unicode for 0x80..0x9F; 0 where Windows-1252 defines no character.
constexpr char32_t kHighBlock[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::optional<std::uint8_t> to_windows1252(char32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<std::uint8_t>(code);
    for (int i = 0; i < 32; ++i)
        if (kHighBlock[i] != 0 && kHighBlock[i] == code) return static_cast<std::uint8_t>(0x80 + i);
    return std::nullopt;
}

void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Decodes one character at `at`, advancing it; nothing for malformed input
// (overlong forms, surrogates and values past U+10FFFF included).
std::optional<char32_t> next_code(std::string_view utf8, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(utf8[i]); };
    const std::uint8_t lead = byte(at);
    int extra = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, code = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (utf8.size() - at <= static_cast<std::size_t>(extra)) return std::nullopt;
    for (int i = 1; i <= extra; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    at += extra + 1;
    return code;
}

}  // namespace

Result<std::string> utf8_to_windows1252(std::string_view utf8, std::string_view what) {
    std::string out;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const std::size_t start = at;
        const std::optional<char32_t> code = next_code(utf8, at);
        if (!code)
            return error(std::string(what) + ": is not valid utf-8 (at byte " +
                         std::to_string(start) + ")");
        const std::optional<std::uint8_t> byte = to_windows1252(*code);
        if (!byte) {
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(*code));
            return error(std::string(what) + ": character " + name + " '" +
                         std::string(utf8.substr(start, at - start)) +
                         "' cannot be stored in windows-1252");
        }
        out += static_cast<char>(*byte);
    }
    return out;
}

std::optional<std::size_t> utf8_error(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = at;
        if (!next_code(text, at)) return start;
    }
    return std::nullopt;
}

Result<std::string> encode_for_code_page(std::string_view utf8, std::uint32_t code_page,
                                         std::string_view what) {
    if (code_page != kCodePageUtf8) return utf8_to_windows1252(utf8, what);
    if (const std::optional<std::size_t> bad = utf8_error(utf8))
        return error(std::string(what) + ": is not valid utf-8 (at byte " + std::to_string(*bad) +
                     ")");
    return std::string(utf8);
}

std::string decode_from_code_page(std::string_view bytes, std::uint32_t code_page) {
    if (code_page != kCodePageUtf8) return windows1252_to_utf8(bytes);
    std::string out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::optional<char32_t> code = next_code(bytes, at);
        if (code) {
            append_utf8(out, *code);
        } else {
            append_utf8(out, 0xFFFD);
            ++at;
        }
    }
    return out;
}

std::u16string utf8_to_utf16(std::string_view utf8) {
    std::u16string out;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const std::optional<char32_t> decoded = next_code(utf8, at);
        if (!decoded) ++at;
        const char32_t code = decoded.value_or(0xFFFD);
        if (code >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

std::string utf16_to_utf8(std::u16string_view utf16) {
    std::string out;
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t code = utf16[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;
        }
        append_utf8(out, code);
    }
    return out;
}

std::string windows1252_to_utf8(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte >= 0x80 && byte < 0xA0 && kHighBlock[byte - 0x80] != 0)
            append_utf8(out, kHighBlock[byte - 0x80]);
        else
            append_utf8(out, byte);
    }
    return out;
}

}  // namespace packer
