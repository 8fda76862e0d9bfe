// What a launcher file holds, read back for `show` and `check`: the image,
// its resources by kind, and the appended archive, with a warning wherever
// a stored value breaks a rule.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "packer/base/result.h"
#include "packer/image/pe_image.h"
#include "packer/inspect/resource_kinds.h"
#include "packer/jar/jar_check.h"
#include "packer/resources/resource_reader.h"
#include "packer/signing/sign_table.h"

namespace packer {

struct LauncherReport {
    std::string file;
    std::uint64_t file_size = 0;
    std::uint32_t image_size = 0;  // file bytes before the archive
    std::uint32_t size_of_image = 0;
    // "gui" or "console" as the subsystem says, "unknown" for another one;
    // the runtime executable the image's code starts, empty when it is not
    // one flavour's.
    std::string flavour;
    std::string runtime_exe;
    std::vector<SectionHeader> sections;
    std::optional<SectionHeader> resource_section;
    // Each kind of resource described and checked (an empty tree's when the
    // image has none); their warnings are moved to `warnings`.
    ResourceFindings resources;
    std::optional<ArchiveInfo> archive;
    // The certificate table and the checksum, with the rules they break.
    SignatureFindings signature;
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
