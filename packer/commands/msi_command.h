// `corvanel msi`: a Windows Installer package of a launcher file, its
// bundled runtime, a Start-menu shortcut and file associations, built with
// wixl. The same inputs give the same bytes.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "packer/base/result.h"

namespace packer {

struct MsiRequest {
    std::filesystem::path config = "corvanel.toml";
    std::optional<std::filesystem::path> out;          // default: the launcher's name, .msi
    std::optional<std::filesystem::path> exe;          // overrides msi.exe
    std::optional<std::filesystem::path> runtime_dir;  // overrides msi.runtime_dir
    bool x64 = false;
    // Where the package's winget manifests go (from [msi.winget]); nothing:
    // none are written.
    std::optional<std::filesystem::path> winget_dir;
    // Where packing the launcher first tells what it chose; nullptr: nowhere.
    std::ostream* notes = nullptr;
    // Signs the finished package in place, before it is moved to its name
    // `out` (which messages name); empty: the package stays unsigned.
    std::function<Status(const std::filesystem::path& package, const std::filesystem::path& out)>
        sign;
};

// Nothing is written unless every check passed and every tool succeeded;
// the package appears under its name only when complete. Gives the warnings
// of packing the launcher first, if it was.
Result<std::vector<std::string>> msi_command(const MsiRequest& request);

}  // namespace packer
