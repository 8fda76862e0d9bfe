#include "packer/resources/ico_file.h"

#include <algorithm>
#include <optional>

#include "packer/base/file_io.h"

namespace packer {
namespace {

constexpr std::uint32_t kDirectoryHeader = 6;
constexpr std::uint32_t kFileEntry = 16;
constexpr std::uint32_t kGroupEntry = 14;
constexpr std::uint64_t kMaxIcoFile = 16u << 20;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

bool is_png(ByteView data) {
    return data.size() >= 8 &&
           std::equal(std::begin(kPngSignature), std::end(kPngSignature), data.begin());
}

// Images do not share their bytes: entries that all named one large image
// would have it copied over and over.
Status images_apart(ByteView file, std::uint32_t count, const std::string& name) {
    struct Span {
        std::uint64_t begin, end;
        std::uint32_t image;
    };
    std::vector<Span> spans;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t at = kDirectoryHeader + i * kFileEntry;
        const std::uint64_t offset = read_u32(file, at + 12);
        spans.push_back({offset, offset + read_u32(file, at + 8), i + 1});
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.image < b.image;
    });
    for (std::size_t i = 1; i < spans.size(); ++i)
        if (spans[i].begin < spans[i - 1].end)
            return error(name + ": images " +
                         std::to_string(std::min(spans[i - 1].image, spans[i].image)) + " and " +
                         std::to_string(std::max(spans[i - 1].image, spans[i].image)) +
                         " share their bytes");
    return {};
}

std::uint32_t read_u32_big(ByteView data, std::size_t at) {
    return std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 |
           std::uint32_t{data[at + 2]} << 8 | data[at + 3];
}

// An icon is 1 to 256 pixels a side, and its image's own header says the
// size the directory gives: a png's IHDR, a bitmap's info header (whose
// height counts the mask too). Checked before anything decodes the image.
Status check_sides(const IconImage& icon, const std::string& image) {
    std::int64_t width = 0;
    std::int64_t height = 0;
    if (is_png(icon.data)) {
        if (icon.data.size() < 24 || std::string(icon.data.begin() + 12, icon.data.begin() + 16) !=
                                         "IHDR")
            return error(image + " is a png without its header (IHDR)");
        width = read_u32_big(icon.data, 16);
        height = read_u32_big(icon.data, 20);
    } else {
        width = static_cast<std::int32_t>(read_u32(icon.data, 4));
        height = static_cast<std::int32_t>(read_u32(icon.data, 8)) / 2;
    }
    if (width < 1 || width > 256 || height < 1 || height > 256)
        return error(image + " is " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels; an icon is 1 to 256 pixels a side");
    const std::int64_t listed_width = icon.width == 0 ? 256 : icon.width;
    const std::int64_t listed_height = icon.height == 0 ? 256 : icon.height;
    if (width != listed_width || height != listed_height)
        return error(image + " is " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels, but the icon's directory says " + std::to_string(listed_width) +
                     " x " + std::to_string(listed_height));
    return {};
}

}  // namespace

Result<IconResources> parse_ico(ByteView file, const std::string& name) {
    if (file.size() < kDirectoryHeader || read_u16(file, 0) != 0 || read_u16(file, 2) != 1)
        return error(name + ": is not an icon file (no .ico header)");
    const std::uint32_t count = read_u16(file, 4);
    if (count == 0) return error(name + ": holds no images");
    if (kDirectoryHeader + std::uint64_t{count} * kFileEntry > file.size())
        return error(name + ": its directory of " + std::to_string(count) +
                     " images runs past the end of the file");
    if (Status apart = images_apart(file, count, name); !apart) return apart.failure();
    IconResources icons;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t at = kDirectoryHeader + i * kFileEntry;
        const std::string image = name + ": image " + std::to_string(i + 1);
        const std::uint32_t size = read_u32(file, at + 8);
        const std::uint32_t offset = read_u32(file, at + 12);
        if (size == 0) return error(image + " is 0 bytes long");
        if (offset < kDirectoryHeader + count * kFileEntry ||
            std::uint64_t{offset} + size > file.size())
            return error(image + " lies outside the file (bytes " + std::to_string(offset) +
                         " to " + std::to_string(std::uint64_t{offset} + size) + " of " +
                         std::to_string(file.size()) + ")");
        IconImage icon;
        icon.width = file[at];
        icon.height = file[at + 1];
        icon.color_count = file[at + 2];
        icon.planes = read_u16(file, at + 4);
        icon.bit_count = read_u16(file, at + 6);
        icon.data.assign(file.begin() + offset, file.begin() + offset + size);
        if (!is_png(icon.data) && (icon.data.size() < 40 || read_u32(icon.data, 0) != 40))
            return error(image + " is neither a png nor a bitmap");
        if (Status sides = check_sides(icon, image); !sides) return sides.failure();
        icons.images.push_back(std::move(icon));
    }
    icons.group = group_icon_data(icons.images);
    return icons;
}

Result<IconResources> read_ico(const std::filesystem::path& path) {
    Result<Bytes> data = read_small_file(path, kMaxIcoFile);
    if (!data) return data.failure();
    return parse_ico(*data, display_name(path));
}

Bytes group_icon_data(const std::vector<IconImage>& images) {
    Bytes group;
    append_u16(group, 0);
    append_u16(group, 1);
    append_u16(group, static_cast<std::uint16_t>(images.size()));
    std::uint16_t id = 1;
    for (const IconImage& icon : images) {
        group.push_back(icon.width);
        group.push_back(icon.height);
        group.push_back(icon.color_count);
        group.push_back(0);
        append_u16(group, icon.planes);
        append_u16(group, icon.bit_count);
        append_u32(group, static_cast<std::uint32_t>(icon.data.size()));
        append_u16(group, id++);
    }
    return group;
}

std::optional<std::vector<GroupMember>> parse_group_icon(ByteView data) {
    if (data.size() < kDirectoryHeader || read_u16(data, 0) != 0 || read_u16(data, 2) != 1)
        return std::nullopt;
    const std::uint32_t count = read_u16(data, 4);
    if (kDirectoryHeader + std::uint64_t{count} * kGroupEntry > data.size()) return std::nullopt;
    std::vector<GroupMember> members;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t at = kDirectoryHeader + i * kGroupEntry;
        members.push_back({data[at], data[at + 1], read_u16(data, at + 6), read_u32(data, at + 8),
                           read_u16(data, at + 12)});
    }
    return members;
}

}  // namespace packer
