#include "packer/resources/splash_image.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include "packer/base/file_io.h"
#include "packer/resources/stb_png.h"

namespace packer {
namespace {

constexpr std::uint32_t kFileHeader = 14;
constexpr std::uint32_t kInfoHeader = 40;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint64_t kMaxSplashFile = 64u << 20;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint64_t row_stride(std::int64_t width, std::uint32_t bit_count) {
    return (static_cast<std::uint64_t>(width) * bit_count + 31) / 32 * 4;
}

// Each 8-bit sRGB value as linear light scaled to 65535, rounded: the sRGB
// transfer function worked out once (c / 255 / 12.92 up to 0.04045, else
// ((c / 255 + 0.055) / 1.055) ^ 2.4), kept as numbers so that no host's
// floating point library can change a blended pixel.
constexpr std::uint16_t kLinear[256] = {
    0,     20,    40,    60,    80,    99,    119,   139,   159,   179,   199,   219,   241,
    264,   288,   313,   340,   367,   396,   427,   458,   491,   526,   562,   599,   637,
    677,   718,   761,   805,   851,   898,   947,   997,   1048,  1101,  1156,  1212,  1270,
    1330,  1391,  1453,  1517,  1583,  1651,  1720,  1790,  1863,  1937,  2013,  2090,  2170,
    2250,  2333,  2418,  2504,  2592,  2681,  2773,  2866,  2961,  3058,  3157,  3258,  3360,
    3464,  3570,  3678,  3788,  3900,  4014,  4129,  4247,  4366,  4488,  4611,  4736,  4864,
    4993,  5124,  5257,  5392,  5530,  5669,  5810,  5953,  6099,  6246,  6395,  6547,  6700,
    6856,  7014,  7174,  7335,  7500,  7666,  7834,  8004,  8177,  8352,  8528,  8708,  8889,
    9072,  9258,  9445,  9635,  9828,  10022, 10219, 10417, 10619, 10822, 11028, 11235, 11446,
    11658, 11873, 12090, 12309, 12530, 12754, 12980, 13209, 13440, 13673, 13909, 14146, 14387,
    14629, 14874, 15122, 15371, 15623, 15878, 16135, 16394, 16656, 16920, 17187, 17456, 17727,
    18001, 18277, 18556, 18837, 19121, 19407, 19696, 19987, 20281, 20577, 20876, 21177, 21481,
    21787, 22096, 22407, 22721, 23038, 23357, 23678, 24002, 24329, 24658, 24990, 25325, 25662,
    26001, 26344, 26688, 27036, 27386, 27739, 28094, 28452, 28813, 29176, 29542, 29911, 30282,
    30656, 31033, 31412, 31794, 32179, 32567, 32957, 33350, 33745, 34143, 34544, 34948, 35355,
    35764, 36176, 36591, 37008, 37429, 37852, 38278, 38706, 39138, 39572, 40009, 40449, 40891,
    41337, 41785, 42236, 42690, 43147, 43606, 44069, 44534, 45002, 45473, 45947, 46423, 46903,
    47385, 47871, 48359, 48850, 49344, 49841, 50341, 50844, 51349, 51858, 52369, 52884, 53401,
    53921, 54445, 54971, 55500, 56032, 56567, 57105, 57646, 58190, 58737, 59287, 59840, 60396,
    60955, 61517, 62082, 62650, 63221, 63795, 64372, 64952, 65535,
};

// The 8-bit sRGB value nearest to `linear` (0 to 65535).
std::uint8_t to_srgb(std::uint32_t linear) {
    const std::uint16_t* above = std::lower_bound(std::begin(kLinear), std::end(kLinear), linear);
    if (above == std::end(kLinear)) return 255;
    if (above != std::begin(kLinear) && linear - above[-1] <= *above - linear) --above;
    return static_cast<std::uint8_t>(above - std::begin(kLinear));
}

// One channel of a pixel of coverage `alpha` (0 to 255) over white, blended
// in linear light.
std::uint8_t over_white(std::uint8_t channel, std::uint8_t alpha) {
    if (alpha == 255) return channel;
    const std::uint32_t linear =
        (std::uint32_t{kLinear[channel]} * alpha + 65535u * (255u - alpha) + 127u) / 255u;
    return to_srgb(linear);
}

// The parts of an uncompressed bitmap: where its header, masks and colour
// table end (from the start of the DIB) and how many pixel bytes it has.
struct DibShape {
    DibInfo info;
    std::uint32_t table_end = 0;
    std::uint64_t pixel_bytes = 0;
};

Result<DibShape> dib_shape(ByteView dib, const std::string& name) {
    DibShape shape;
    const std::uint32_t header = read_u32(dib, 0);
    if (dib.size() < kInfoHeader ||
        (header != 40 && header != 52 && header != 56 && header != 108 && header != 124))
        return error(name + ": has a bitmap header of " + std::to_string(header) +
                     " bytes; save it as a windows bitmap (40, 108 or 124 bytes)");
    DibInfo& info = shape.info;
    info.width = read_i32(dib, 4);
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
    if (bits <= 8 && colors_used > (1u << bits))
        return error(name + ": names " + std::to_string(colors_used) + " palette colours for " +
                     std::to_string(bits) + " bits per pixel");
    const std::uint32_t palette =
        bits <= 8 ? (colors_used ? colors_used : 1u << bits) : std::min(colors_used, 256u);
    const std::uint32_t masks = info.compression == kBiBitfields && header == kInfoHeader ? 12 : 0;
    shape.table_end = header + masks + 4 * palette;
    shape.pixel_bytes = row_stride(info.width, bits) *
                        static_cast<std::uint64_t>(std::abs(std::int64_t{info.height}));
    return shape;
}

// Why the png's chunks do not each fit the file, or nothing. The decoder
// sizes its buffer for the image data from the lengths the chunks claim, so
// a chunk that claims more than the file holds would have it ask for up to
// gigabytes before it finds the data missing.
std::optional<std::string> png_chunk_problem(ByteView file) {
    constexpr std::size_t kSignature = 8;
    constexpr std::size_t kChunkFrame = 12;  // length, type and checksum
    std::size_t at = kSignature;
    for (int chunk = 1; at < file.size(); ++chunk) {
        if (file.size() - at < kChunkFrame)
            return "chunk " + std::to_string(chunk) + " is cut short by the end of the file";
        const std::uint32_t length = std::uint32_t{file[at]} << 24 |
                                     std::uint32_t{file[at + 1]} << 16 |
                                     std::uint32_t{file[at + 2]} << 8 | file[at + 3];
        const std::string type(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               file.begin() + static_cast<std::ptrdiff_t>(at + 8));
        if (length > file.size() - at - kChunkFrame)
            return "chunk " + std::to_string(chunk) + " (" + type + ") claims " +
                   std::to_string(length) + " bytes, more than the rest of the file";
        at += kChunkFrame + length;
        if (type == "IEND") break;
    }
    return std::nullopt;
}

}  // namespace

Result<Bytes> splash_from_bmp(ByteView file, const std::string& name) {
    if (file.size() < kFileHeader + kInfoHeader || file[0] != 'B' || file[1] != 'M')
        return error(name + ": is not a bitmap file (no BM header)");
    Result<DibShape> shape = dib_shape(file.subspan(kFileHeader), name);
    if (!shape) return shape.failure();
    const std::uint64_t pixels = read_u32(file, 10);
    if (pixels < kFileHeader + shape->table_end || pixels + shape->pixel_bytes > file.size())
        return error(name +
                     ": its pixels lie outside the file (it is cut short or its header is wrong)");
    // Header and colour table, then the pixels right behind them: the
    // resource form has no room for a gap.
    Bytes dib(file.begin() + kFileHeader, file.begin() + kFileHeader + shape->table_end);
    dib.insert(dib.end(), file.begin() + static_cast<std::ptrdiff_t>(pixels),
               file.begin() + static_cast<std::ptrdiff_t>(pixels + shape->pixel_bytes));
    return dib;
}

Result<Bytes> splash_from_png(ByteView file, const std::string& name) {
    if (file.size() > static_cast<std::size_t>(INT32_MAX))
        return error(name + ": cannot be read as a png: the file is too large");
    const int size = static_cast<int>(file.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(file.data(), size, &width, &height, &channels))
        return error(name + ": cannot be read as a png: " + stbi_failure_reason());
    if (std::optional<std::string> problem = png_chunk_problem(file))
        return error(name + ": cannot be decoded as a png: " + *problem);
    if (width <= 0 || height <= 0 || width > kMaxSplashSide || height > kMaxSplashSide)
        return error(name + ": is " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels; each side must be 1 to " + std::to_string(kMaxSplashSide));
    const std::unique_ptr<stbi_uc, void (*)(void*)> rgba(
        stbi_load_from_memory(file.data(), size, &width, &height, &channels, 4), stbi_image_free);
    if (!rgba) return error(name + ": cannot be decoded as a png: " + stbi_failure_reason());
    const std::uint64_t stride = row_stride(width, 24);
    Bytes dib(kInfoHeader + stride * static_cast<std::uint64_t>(height), 0);
    write_u32(dib, 0, kInfoHeader);
    write_u32(dib, 4, static_cast<std::uint32_t>(width));
    write_u32(dib, 8, static_cast<std::uint32_t>(height));  // positive: bottom-up rows
    write_u16(dib, 12, 1);
    write_u16(dib, 14, 24);
    write_u32(dib, 16, kBiRgb);
    write_u32(dib, 20, static_cast<std::uint32_t>(stride * static_cast<std::uint64_t>(height)));
    write_u32(dib, 24, 2835);  // 72 dots per inch
    write_u32(dib, 28, 2835);
    // The bottom row first, as a bottom-up bitmap stores it; blue, green, red.
    for (int y = 0; y < height; ++y) {
        const stbi_uc* from = rgba.get() + static_cast<std::size_t>(height - 1 - y) * width * 4;
        std::uint8_t* to = dib.data() + kInfoHeader + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x, from += 4, to += 3) {
            to[0] = over_white(from[2], from[3]);
            to[1] = over_white(from[1], from[3]);
            to[2] = over_white(from[0], from[3]);
        }
    }
    return dib;
}

Result<Bytes> read_splash(const std::filesystem::path& path) {
    Result<Bytes> data = read_small_file(path, kMaxSplashFile);
    if (!data) return data.failure();
    const std::string name = display_name(path);
    if (data->size() >= 8 &&
        std::equal(std::begin(kPngSignature), std::end(kPngSignature), data->begin()))
        return splash_from_png(*data, name);
    if (data->size() >= 2 && (*data)[0] == 'B' && (*data)[1] == 'M')
        return splash_from_bmp(*data, name);
    return error(name + ": is neither a .bmp nor a .png image");
}

std::optional<DibInfo> read_dib_info(ByteView dib) {
    Result<DibShape> shape = dib_shape(dib, "");
    if (!shape || shape->table_end + shape->pixel_bytes > dib.size()) return std::nullopt;
    return shape->info;
}

}  // namespace packer
