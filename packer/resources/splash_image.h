// The splash bitmap: a device-independent bitmap as Windows stores bitmap
// resources, i.e. a .bmp file without its 14-byte file header. From a .bmp
// the header is checked and dropped; a .png is decoded and written as a
// 24-bit bottom-up bitmap, its transparency blended onto white.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "packer/base/le_bytes.h"
#include "packer/base/result.h"

namespace packer {

// The largest splash side: 4096 x 4096 is 48 MiB as the stored bitmap,
// within the resource section's budget, and decoding it stays far below
// 256 MiB. Sides are read from the header before any pixel is decoded.
constexpr std::int32_t kMaxSplashSide = 4096;

// Tells a .bmp from a .png by its first bytes.
Result<Bytes> read_splash(const std::filesystem::path& path);
Result<Bytes> splash_from_bmp(ByteView file, const std::string& name);
Result<Bytes> splash_from_png(ByteView file, const std::string& name);

struct DibInfo {
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative for a top-down bitmap
    std::uint16_t bit_count = 0;
    std::uint32_t compression = 0;
};

// The bitmap's header when `dib` holds a whole, uncompressed bitmap; else
// nothing.
std::optional<DibInfo> read_dib_info(ByteView dib);

}  // namespace packer
