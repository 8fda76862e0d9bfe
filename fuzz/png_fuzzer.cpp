// The .png reader of the splash: any file decodes into a 24-bit bitmap of
// its size that reads back as one, or gives a clear error. Each chunk's
// checksum is set right before the file is read, so that mutated chunks
// reach the decoder instead of all failing their checksum.
#include <zlib.h>

#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "packer/base/le_bytes.h"
#include "packer/resources/splash_image.h"

using namespace packer;

namespace {

uint32_t read_be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

void write_be32(std::vector<uint8_t>& b, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// The signature, then the input's chunks with their checksums made right.
std::vector<uint8_t> with_checksums(const uint8_t* data, size_t size) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> file(kSignature, kSignature + 8);
    const size_t skip = size >= 8 && std::equal(kSignature, kSignature + 8, data) ? 8 : 0;
    file.insert(file.end(), data + skip, data + size);
    size_t at = 8;
    while (at + 12 <= file.size()) {
        const uint64_t length = read_be32(file, at);
        if (at + 12 + length > file.size()) break;
        const uint32_t crc =
            static_cast<uint32_t>(crc32(0, file.data() + at + 4, static_cast<uInt>(length + 4)));
        write_be32(file, at + 8 + length, crc);
        at += 12 + length;
    }
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file = with_checksums(data, size);
    for (const ByteView input : {ByteView(data, size), ByteView(file.data(), file.size())}) {
        Result<Bytes> dib = splash_from_png(input, "splash.png");
        if (!dib) continue;
        const std::optional<DibInfo> info = read_dib_info(*dib);
        FUZZ_CHECK(info.has_value());
        FUZZ_CHECK(info->bit_count == 24 && info->compression == 0);
        FUZZ_CHECK(info->width >= 1 && info->width <= kMaxSplashSide);
        FUZZ_CHECK(std::abs(info->height) >= 1 && std::abs(info->height) <= kMaxSplashSide);
    }
    return 0;
}
