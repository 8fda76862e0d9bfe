// The .bmp reader of the splash: any file gives a whole, uncompressed
// device-independent bitmap that reads back as one, or a clear error.
#include "fuzz/fuzz_support.h"
#include "packer/resources/splash_image.h"

using namespace packer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ByteView file(data, size);
    read_dib_info(file);
    Result<Bytes> dib = splash_from_bmp(file, "splash.bmp");
    if (!dib) return 0;
    FUZZ_CHECK(dib->size() + 14 <= size);
    FUZZ_CHECK(read_dib_info(*dib).has_value());
    return 0;
}
