// The fake's texts are UTF-8, the code page of the manifest the packer
// writes: a lead byte starts one UTF-16 unit, a four-byte sequence's two
// (a surrogate pair). Measuring is no call of the system's, so it is not
// recorded and cannot fail.
#include "platform/code_page.h"

namespace platform {

uint32_t utf16_length(const char* text) {
    uint32_t units = 0;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        if ((*p & 0xC0) != 0x80) ++units;
        if (*p >= 0xF0) ++units;
    }
    return units;
}

}  // namespace platform
