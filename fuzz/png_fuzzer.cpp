// The .png reader of the splash: any file decodes into a 24-bit bitmap of
// its size that reads back as one, or gives a clear error.
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "packer/splash_image.h"

using namespace packer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Result<Bytes> dib = splash_from_png(ByteView(data, size), "splash.png");
    if (!dib) return 0;
    const std::optional<DibInfo> info = read_dib_info(*dib);
    FUZZ_CHECK(info.has_value());
    FUZZ_CHECK(info->bit_count == 24 && info->compression == 0);
    FUZZ_CHECK(info->width >= 1 && info->width <= kMaxSplashSide);
    FUZZ_CHECK(std::abs(info->height) >= 1 && std::abs(info->height) <= kMaxSplashSide);
    return 0;
}
