// Texts arrive as UTF-8. The launcher reads them in its ANSI code page:
// UTF-8 when its manifest declares it, else Windows-1252. The code page of
// the stored texts, the conversion both ways, and UTF-16 for the version
// information.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "packer/base/result.h"

namespace packer {

// Fails on malformed UTF-8 and on a character Windows-1252 cannot hold,
// naming the character; `what` starts the message (a key name).
Result<std::string> utf8_to_windows1252(std::string_view utf8, std::string_view what);

// Every byte has a meaning here: the five bytes Windows-1252 leaves
// undefined come out as the C1 control characters of the same value.
std::string windows1252_to_utf8(std::string_view bytes);

// The code pages the launcher's texts are stored in, as the resource data
// entries name them.
constexpr std::uint32_t kCodePageWindows1252 = 1252;
constexpr std::uint32_t kCodePageUtf8 = 65001;

// The byte where `text` stops being well-formed UTF-8, or nothing.
std::optional<std::size_t> utf8_error(std::string_view text);

// A UTF-8 text as stored in `code_page`; fails as utf8_to_windows1252 does.
Result<std::string> encode_for_code_page(std::string_view utf8, std::uint32_t code_page,
                                         std::string_view what);
// Stored bytes as UTF-8 for people: UTF-8 stays as it is (a malformed byte
// becomes U+FFFD), Windows-1252 is converted.
std::string decode_from_code_page(std::string_view bytes, std::uint32_t code_page);

// Well-formed UTF-8 as UTF-16 code units.
std::u16string utf8_to_utf16(std::string_view utf8);
std::string utf16_to_utf8(std::u16string_view utf16);

}  // namespace packer
