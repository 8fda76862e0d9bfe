// Texts arrive as UTF-8 and the launcher reads Windows-1252 (the ANSI code
// page its data entries name). The conversion both ways.
#pragma once

#include <string>
#include <string_view>

#include "packer/result.h"

namespace packer {

// Fails on malformed UTF-8 and on a character Windows-1252 cannot hold,
// naming the character; `what` starts the message (a key name).
Result<std::string> utf8_to_windows1252(std::string_view utf8, std::string_view what);

// Every byte has a meaning here: the five bytes Windows-1252 leaves
// undefined come out as the C1 control characters of the same value.
std::string windows1252_to_utf8(std::string_view bytes);

}  // namespace packer
