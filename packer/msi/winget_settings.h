// The [msi.winget] table: what a winget manifest needs beyond the
// package's own settings.
#pragma once

#include <optional>
#include <string>

#include "packer/base/result.h"

namespace packer {

class TableReader;

// What a winget manifest needs beyond the package's own settings.
struct WingetSettings {
    std::string identifier;  // Publisher.Name
    std::string license;
    std::string installer_url;  // where the package will be downloaded from
    std::string short_description;
    std::string locale;  // of the default-locale manifest
};

// The table, checked with the package's own texts that the manifests take
// (each within the manifests' bounds); nothing when absent.
Result<std::optional<WingetSettings>> read_winget_settings(const TableReader& msi,
                                                           const std::string& name,
                                                           const std::string& manufacturer);

}  // namespace packer
