// `corvanel check`: every rule of a launcher file's layout, one sentence per
// broken rule.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "packer/base/result.h"
#include "packer/inspect/launcher_file.h"

namespace packer {

// The image's headers and section table.
std::vector<std::string> header_problems(const PeImage& image);

// Everything: headers, the resource section, entries, archive and safety.
std::vector<std::string> launcher_problems(const LauncherFile& file);

// Fails (status 2) only when the file cannot be opened; a file that is not
// a launcher gives its problems like any other.
Result<std::vector<std::string>> check_command(const std::filesystem::path& path);

}  // namespace packer
