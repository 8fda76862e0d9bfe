/*
 * Turns a .bmp or .png file into an uncompressed device-independent bitmap: header, optional masks
 * and colour table, then the pixels with no gap. read_splash picks the converter from the first
 * bytes of the content. dib_shape holds the header rules and works out the sizes; both the bitmap
 * converter and read_dib_info build on it, and each compares those sizes with the data it really
 * has. The png path writes a fresh 24-bit header that fits the same rules.
 */
#include "packer/splash_image.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>

#include "packer/file_io.h"

namespace packer {
namespace {

constexpr std::uint32_t kFileHeader = 14;
constexpr std::uint32_t kInfoHeader = 40;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
// 64 MiB, the limit handed to the file reader before any header is looked at.
constexpr std::uint64_t kMaxSplashFile = 64u << 20;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Bytes in one row, rounded up to a multiple of 4 as bitmaps require. For 5 pixels of 24 bits:
// (120 + 31) / 32 = 4, times 4 = 16 bytes, of which 15 hold pixels. Working in 64 bits keeps the
// product from overflowing.
std::uint64_t row_stride(std::int64_t width, std::uint32_t bit_count) {
    return (static_cast<std::uint64_t>(width) * bit_count + 31) / 32 * 4;
}

// The parts of an uncompressed bitmap: where its header, masks and colour
// table end (from the start of the DIB) and how many pixel bytes it has.
struct DibShape {
    DibInfo info;
    std::uint32_t table_end = 0;
    std::uint64_t pixel_bytes = 0;
};

// Checks the header fields and derives the sizes from them. It doesn't compare table_end or
// pixel_bytes with the length of dib; callers must do that before they touch the table or pixels.
Result<DibShape> dib_shape(ByteView dib, const std::string& name) {
    DibShape shape;
    const std::uint32_t header = read_u32(dib, 0);
    if (dib.size() < kInfoHeader ||
        (header != 40 && header != 52 && header != 56 && header != 108 && header != 124))
        return error(name + ": has a bitmap header of " + std::to_string(header) +
                     " bytes; save it as a windows bitmap (40, 108 or 124 bytes)");
    DibInfo& info = shape.info;
    info.width = read_i32(dib, 4);
    // Signed on purpose: a negative height means the rows are stored top to bottom. The sign is
    // kept in info and dropped only for the byte count.
    info.height = read_i32(dib, 8);
    info.bit_count = read_u16(dib, 14);
    info.compression = read_u32(dib, 16);
    const std::uint32_t colors_used = read_u32(dib, 32);
    if (info.width <= 0 || info.height == 0 || info.width > kMaxSplashSide ||
        info.height > kMaxSplashSide || info.height < -kMaxSplashSide)
        return error(name + ": is " + std::to_string(info.width) + " x " +
                     std::to_string(info.height) + " pixels; each side must be 1 to " +
                     std::to_string(kMaxSplashSide));
    if (read_u16(dib, 12) != 1)
        return error(name + ": its bitmap header has " + std::to_string(read_u16(dib, 12)) +
                     " planes, not 1");
    const std::uint16_t bits = info.bit_count;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return error(name + ": has " + std::to_string(bits) +
                     " bits per pixel; use 1, 4, 8, 16, 24 or 32");
    if (info.compression != kBiRgb &&
        !(info.compression == kBiBitfields && (bits == 16 || bits == 32)))
        return error(name + ": is compressed (method " + std::to_string(info.compression) +
                     "); save it as an uncompressed bitmap");
    // A palette can't have more entries than the pixel values can name: at most 16 for 4 bits. The
    // test on bits comes first, so the shift stays small.
    if (bits <= 8 && colors_used > (1u << bits))
        return error(name + ": names " + std::to_string(colors_used) + " palette colours for " +
                     std::to_string(bits) + " bits per pixel");
    // Zero colours used means a full table up to 8 bits, so 256 entries for 8 bits. Deeper images
    // need no table but may carry one, counted here up to 256 entries.
    const std::uint32_t palette =
        bits <= 8 ? (colors_used ? colors_used : 1u << bits) : std::min(colors_used, 256u);
    // Only the 40-byte header has its three 4-byte colour masks behind it; the longer headers hold
    // them inside. A 16-bit image with masks and no palette thus has table_end 40 + 12 = 52, and a
    // plain 8-bit one with a full palette 40 + 1024 = 1064.
    const std::uint32_t masks = info.compression == kBiBitfields && header == kInfoHeader ? 12 : 0;
    shape.table_end = header + masks + 4 * palette;
    shape.pixel_bytes = row_stride(info.width, bits) *
                        static_cast<std::uint64_t>(std::abs(std::int64_t{info.height}));
    return shape;
}

}  // namespace

Result<Bytes> splash_from_bmp(ByteView file, const std::string& name) {
    if (file.size() < kFileHeader + kInfoHeader || file[0] != 'B' || file[1] != 'M')
        return error(name + ": is not a bitmap file (no BM header)");
    // Past the 14-byte file header, offsets count from the start of the bitmap header. The size
    // check above leaves at least 40 bytes for it.
    Result<DibShape> shape = dib_shape(file.subspan(kFileHeader), name);
    if (!shape) return shape.failure();
    // The pixel offset counts from the start of the file, while table_end counts from the bitmap
    // header, hence the added 14 in the check. A 10 x 10 image of 24 bits without a table has rows
    // of 32 bytes, so its pixels start at 54 or later and the file needs at least 374 bytes.
    const std::uint64_t pixels = read_u32(file, 10);
    if (pixels < kFileHeader + shape->table_end || pixels + shape->pixel_bytes > file.size())
        return error(name +
                     ": its pixels lie outside the file (it is cut short or its header is wrong)");
    // Header and colour table, then the pixels right behind them: the
    // resource form has no room for a gap.
    Bytes dib(file.begin() + kFileHeader, file.begin() + kFileHeader + shape->table_end);
    // Takes exactly the pixel bytes, so anything that trails them in the file is left out.
    dib.insert(dib.end(), file.begin() + static_cast<std::ptrdiff_t>(pixels),
               file.begin() + static_cast<std::ptrdiff_t>(pixels + shape->pixel_bytes));
    return dib;
}

Result<Bytes> splash_from_png(ByteView file, const std::string& name) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return error(name + ": cannot be read as a png: " + image.message);
    if (image.width == 0 || image.height == 0 || image.width > kMaxSplashSide ||
        image.height > kMaxSplashSide) {
        // The finishing call, which would release libpng's state, isn't reached on this path.
        // Freeing leaves width and height readable for the message.
        png_image_free(&image);
        return error(name + ": is " + std::to_string(image.width) + " x " +
                     std::to_string(image.height) + " pixels; each side must be 1 to " +
                     std::to_string(kMaxSplashSide));
    }
    // Has libpng convert whatever the file holds to 8-bit blue, green, red without alpha, the byte
    // order of a 24-bit bitmap.
    image.format = PNG_FORMAT_BGR;
    const std::uint32_t width = image.width;
    const std::uint32_t height = image.height;
    const std::uint64_t stride = row_stride(width, 24);
    // The zero fill matters: it clears the row padding and the header fields not written below.
    // Among them is the colour count at offset 32, so dib_shape finds no colour table and the
    // pixels start right at 40.
    Bytes dib(kInfoHeader + stride * height, 0);
    write_u32(dib, 0, kInfoHeader);
    write_u32(dib, 4, width);
    write_u32(dib, 8, height);  // positive: bottom-up rows
    write_u16(dib, 12, 1);
    write_u16(dib, 14, 24);
    write_u32(dib, 16, kBiRgb);
    write_u32(dib, 20, static_cast<std::uint32_t>(stride * height));
    write_u32(dib, 24, 2835);  // 72 dots per inch
    write_u32(dib, 28, 2835);
    // The output has no alpha, so transparent parts are blended onto this background.
    const png_color white = {255, 255, 255};
    // A negative stride makes libpng put the bottom row first, as a
    // bottom-up bitmap stores it.
    if (!png_image_finish_read(&image, &white, dib.data() + kInfoHeader,
                               -static_cast<png_int_32>(stride), nullptr))
        return error(name + ": cannot be decoded as a png: " + image.message);
    return dib;
}

Result<Bytes> read_splash(const std::filesystem::path& path) {
    Result<Bytes> data = read_small_file(path, kMaxSplashFile);
    if (!data) return data.failure();
    const std::string name = display_name(path);
    // The content decides, not the file's extension. The size is tested first so that a shorter
    // file is not read past its end.
    if (data->size() >= 8 &&
        std::equal(std::begin(kPngSignature), std::end(kPngSignature), data->begin()))
        return splash_from_png(*data, name);
    if (data->size() >= 2 && (*data)[0] == 'B' && (*data)[1] == 'M')
        return splash_from_bmp(*data, name);
    return error(name + ": is neither a .bmp nor a .png image");
}

// Gives nothing for a bitmap that breaks a header rule or is too short for its table and pixels;
// extra bytes at the end are accepted. The name is empty because the error text is dropped.
std::optional<DibInfo> read_dib_info(ByteView dib) {
    Result<DibShape> shape = dib_shape(dib, "");
    if (!shape || shape->table_end + shape->pixel_bytes > dib.size()) return std::nullopt;
    return shape->info;
}

}  // namespace packer
