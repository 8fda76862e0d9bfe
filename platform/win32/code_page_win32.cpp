#include <windows.h>

#include "platform/code_page.h"

namespace platform {

// The count MultiByteToWideChar gives includes the NUL. It fails only on
// arguments it rejects; 0 less one is then the greatest count, which no
// limit admits.
__attribute__((noinline)) uint32_t utf16_length(const char* text) {
    return static_cast<uint32_t>(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0)) - 1;
}

}  // namespace platform
