// Windows code page 1252, the prefix's ANSI code page, to and from UTF-8:
// Windows programs see byte strings, the host sees UTF-8 paths and texts.
#pragma once

#include <string>

namespace rig {

// The UTF-8 text of code page 1252 bytes. The five bytes the code page
// leaves undefined map to the control characters of the same value, as
// Wine maps them.
std::string utf8_of_ansi(const std::string& bytes);
// The code page 1252 bytes of a UTF-8 text; throws for a character the code
// page cannot hold.
std::string ansi_of_utf8(const std::string& text);

}  // namespace rig
