// The package's description: the WiX source that wixl compiles, and the
// database changes made after it for what wixl leaves out or gets wrong.
// Both are pure functions of the settings and the staged files, so that a
// package is a function of its inputs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "packer/msi/msi_ids.h"
#include "packer/msi/msi_service.h"
#include "packer/msi/msi_settings.h"

namespace packer {

struct PayloadFile {
    std::string install_path;  // below its folder, parts joined by '\'
    std::filesystem::path source;
};

struct MsiLayout {
    bool x64 = false;
    std::string exe_name;  // the launcher's file name in the install folder
    std::filesystem::path exe_source;
    // The launcher's runtime_dir, where the bundled runtime goes below the
    // install folder; empty: no runtime is installed.
    std::string runtime_folder;
    std::vector<PayloadFile> runtime_files;  // below the runtime folder
    std::optional<std::filesystem::path> icon;
    // The service the launcher file is, registered by the install and
    // stopped and removed by the uninstall; nothing: no service.
    std::optional<MsiService> service;
    Guid product_code{};
};

// The name of the private copies' folder below a runtime's home.
constexpr std::string_view kPrivateCopyFolder = "corvanel-tmp";

std::string msi_source(const MsiSettings& settings, const MsiLayout& layout);

// SQL statements for msibuild, in order.
std::vector<std::string> msi_queries(const MsiSettings& settings, const MsiLayout& layout);

// The RemoveFile table as an IDT file for msibuild -i, which replaces
// wixl's empty one.
std::string msi_remove_file_table(const MsiLayout& layout);

// The summary's template: the platform and the language.
std::string msi_template(const MsiLayout& layout);

}  // namespace packer
