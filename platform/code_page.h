// The launcher's texts are in the ANSI code page (UTF-8 under the manifest
// the packer writes), while Windows' limits on paths and command lines count
// UTF-16 units: a text is measured as the system converts it.
#pragma once

#include "platform/types.h"

namespace platform {

// The UTF-16 units `text` takes once converted from the ANSI code page
// (MultiByteToWideChar with CP_ACP), its NUL not counted.
uint32_t utf16_length(const char* text);

}  // namespace platform
