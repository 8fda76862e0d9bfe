// The Windows Package Manager's manifests of a package just built: the
// version, installer and default-locale files (manifest version 1.10.0),
// from the [msi] table, its [msi.winget] table and the package's codes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "packer/base/result.h"
#include "packer/msi/msi_ids.h"
#include "packer/msi/msi_settings.h"

namespace packer {

struct WingetPackage {
    Guid product_code{};
    bool x64 = false;
    std::string sha256;  // of the package's final bytes, hex
};

struct WingetFile {
    std::string name;  // "<identifier>.installer.yaml"
    std::string text;
};

// The three manifests, in the order version, installer, default locale.
std::vector<WingetFile> winget_manifests(const MsiSettings& settings, const WingetSettings& winget,
                                         const WingetPackage& package);

// The SHA-256 of a file's bytes in upper-case hex, as manifests give it.
Result<std::string> file_sha256(const std::filesystem::path& file);

}  // namespace packer
