// The `[msi]` table of a configuration file: what `corvanel msi` puts into
// a Windows Installer package, each value checked before anything is built.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "packer/base/result.h"
#include "packer/msi/msi_ids.h"

namespace packer {

struct FileAssociation {
    std::string extension;  // without its dot: "demo"
    std::string description;
    std::string content_type;  // empty: none
};

struct MsiSettings {
    std::string name;
    std::string manufacturer;
    std::string version;  // as given: "1.2" or "1.2.3"
    Guid upgrade_code{};
    std::optional<std::filesystem::path> exe;
    std::optional<std::filesystem::path> runtime_dir;  // the host folder to install
    std::string install_folder;                        // the folder's name under Program Files
    bool shortcut = true;
    std::vector<FileAssociation> associations;
    std::string help_url;  // empty: none
    // The launcher is registered as the service it is packed to be.
    bool service = false;
};

// The table's values from the configuration file; paths are relative to it.
struct MsiConfig {
    MsiSettings settings;
    // The file names the JAR, so `wrap` packs the launcher from it first.
    bool names_jar = false;
};

// Why wixl would not keep `text` as it is, or nothing: its preprocessor
// reads every '$' in a value ("A$B" becomes "AB", $(env.X) is expanded)
// and has no escape that works everywhere.
std::optional<std::string> wixl_text_problem(std::string_view text);

Result<MsiConfig> read_msi_config(const std::filesystem::path& config);

// Why `version` cannot be a package version (major.minor or
// major.minor.build, at most 255.255.65535), or nothing.
std::optional<std::string> msi_version_problem(std::string_view version);

}  // namespace packer
