// The runtime folder an installer package holds, read as Windows will see
// it: every part of every path a name Windows takes, no two names one for
// Windows, no links (a link's target is no part of the folder), nothing but
// files and folders.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "packer/base/result.h"

namespace packer {

struct RuntimeFile {
    std::string install_path;  // below the runtime folder, parts joined by '\'
    std::filesystem::path source;
};

// Every file below `root`, in the order of their install paths.
Result<std::vector<RuntimeFile>> read_runtime_folder(const std::filesystem::path& root);

}  // namespace packer
