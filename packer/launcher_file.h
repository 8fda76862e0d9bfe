// What a launcher file holds, read back for `show` and `check`: the image,
// its configuration entries, icons and splash, and the appended archive,
// with a warning wherever a stored value breaks a rule.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "packer/ico_file.h"
#include "packer/jar_check.h"
#include "packer/pe_image.h"
#include "packer/resource_reader.h"
#include "packer/result.h"
#include "packer/splash_image.h"

namespace packer {

struct EntryReport {
    std::uint16_t id = 0;
    std::uint16_t language = 0;
    std::string name;   // CFG_... or "raw"
    std::string value;  // the bytes before the first NUL, as UTF-8
    Bytes data;         // as stored
    std::vector<std::string> warnings;
};

struct IconReport {
    std::uint16_t id = 0;
    std::uint32_t size = 0;
    std::optional<std::uint32_t> width, height;  // from the image itself
};

struct IconGroupReport {
    std::uint16_t id = 0;
    std::vector<GroupMember> members;
};

struct SplashReport {
    std::uint32_t size = 0;
    std::optional<DibInfo> info;  // nothing when the bitmap cannot be read
};

struct LauncherReport {
    std::string file;
    std::uint64_t file_size = 0;
    std::uint32_t image_size = 0;  // file bytes before the archive
    std::uint32_t size_of_image = 0;
    std::vector<SectionHeader> sections;
    std::optional<SectionHeader> resource_section;
    std::vector<EntryReport> entries;
    std::vector<IconReport> icons;
    std::vector<IconGroupReport> icon_groups;
    std::optional<SplashReport> splash;
    std::vector<ResourceKey> other_resources;
    std::optional<ArchiveInfo> archive;
    // The runtime search the entries make (114 or the legacy one), and the
    // Java version the Main-Class needs.
    std::string runtime_search;
    std::vector<std::string> warnings;  // about the file as a whole
};

// The parts `check` needs beyond the report.
struct LauncherFile {
    PeImage image;
    std::optional<ResourceSection> resources;
    Bytes resource_raw;
    LauncherReport report;
};

// Fails only when the file cannot be read or is no PE32 image.
Result<LauncherFile> read_launcher_file(const std::filesystem::path& path);

}  // namespace packer
