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
#include "packer/msi/msi_links.h"
#include "packer/msi/winget_settings.h"
#include "packer/msi/wixl_text.h"

namespace packer {

struct FileAssociation {
    std::string extension;  // without its dot: "demo"
    std::string description;
    std::string content_type;  // empty: none
    std::vector<ShellVerb> verbs;  // "open" first, then the others as listed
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
    std::vector<UrlProtocol> protocols;
    std::optional<WingetSettings> winget;  // the [msi.winget] table
    // The launcher is registered as the service it is packed to be.
    bool service = false;
};

// The table's values from the configuration file; paths are relative to it.
struct MsiConfig {
    MsiSettings settings;
    // The file names the JAR, so `wrap` packs the launcher from it first.
    bool names_jar = false;
};

// The file type's key in HKCR: the product's letters and digits, a dot and
// the extension ("DemoApp.demo").
std::string prog_id(const MsiSettings& settings, const FileAssociation& association);

Result<MsiConfig> read_msi_config(const std::filesystem::path& config);

// Why `version` cannot be a package version (major.minor or
// major.minor.build, at most 255.255.65535), or nothing.
std::optional<std::string> msi_version_problem(std::string_view version);

}  // namespace packer
