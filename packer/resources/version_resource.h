// The version information (RT_VERSION 1) as the platform's Unicode version
// resource: the fixed file and product versions, one string table for US
// English in UTF-16 (040904B0) and its Translation. Written from the
// packer's keys and read back, every length checked, for `show` and `check`.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "packer/base/le_bytes.h"
#include "packer/base/result.h"

namespace packer {

namespace rt {
constexpr std::uint16_t kVersion = 16;
}  // namespace rt
constexpr std::uint16_t kVersionId = 1;

using VersionNumbers = std::array<std::uint16_t, 4>;

struct VersionInfo {
    VersionNumbers file_version = {};
    VersionNumbers product_version = {};
    std::string table = "040904B0";                            // the string table's key
    std::vector<std::pair<std::string, std::string>> strings;  // name, UTF-8 value, in order
    std::vector<std::uint32_t> translations = {0x04B00409};    // language | code page << 16
};

// "1", "1.2", "1.2.3" or "1.2.3.4", each a number from 0 to 65535; the
// missing ones are 0. `what` starts the message.
Result<VersionNumbers> parse_version(const std::string& text, const std::string& what);
std::string version_text(const VersionNumbers& numbers);

Bytes write_version_resource(const VersionInfo& info);
// Fails with one sentence when the resource is not well formed.
Result<VersionInfo> read_version_resource(ByteView data);

}  // namespace packer
