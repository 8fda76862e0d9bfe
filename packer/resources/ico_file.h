// An .ico file as the resources Windows shows for a program's icon: one
// RT_ICON per image (ids 1..n) and one RT_GROUP_ICON whose directory is the
// file's own, with each 4-byte image offset replaced by the 2-byte icon id.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "packer/base/le_bytes.h"
#include "packer/base/result.h"

namespace packer {

constexpr std::uint16_t kIconGroupId = 1;

struct IconImage {
    std::uint8_t width = 0;  // 0 stands for 256
    std::uint8_t height = 0;
    std::uint8_t color_count = 0;
    std::uint16_t planes = 0;
    std::uint16_t bit_count = 0;
    Bytes data;
};

struct IconResources {
    std::vector<IconImage> images;  // RT_ICON ids 1..n, in file order
    Bytes group;                    // RT_GROUP_ICON data
};

Result<IconResources> parse_ico(ByteView file, const std::string& name);
Result<IconResources> read_ico(const std::filesystem::path& path);

// The group directory for images whose ids are 1..n.
Bytes group_icon_data(const std::vector<IconImage>& images);

struct GroupMember {
    std::uint8_t width = 0;
    std::uint8_t height = 0;
    std::uint16_t bit_count = 0;
    std::uint32_t size = 0;
    std::uint16_t icon_id = 0;
};

// Reads a stored RT_GROUP_ICON back; nothing when it is malformed.
std::optional<std::vector<GroupMember>> parse_group_icon(ByteView data);

}  // namespace packer
