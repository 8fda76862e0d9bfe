// `corvanel check`: every rule of a launcher file's layout, one sentence per
// broken rule, each naming the file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "packer/base/result.h"

namespace packer {

// Fails (status 2) only when the file cannot be opened; a file that is not
// a launcher gives its problems like any other.
Result<std::vector<std::string>> check_command(const std::filesystem::path& path);

}  // namespace packer
