// The outside programs `corvanel msi` drives (wixl and msibuild of Debian's
// wixl and msitools packages): started with an exact argument list, no
// shell, their output kept for the message when they fail.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "packer/base/result.h"

namespace packer {

// Runs argv[0] (looked up on the PATH) in `folder`, with the environment as
// it is; standard output and error go to `log`. Fails with the program's
// name, its status and its last line of output.
Status run_tool(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                const std::filesystem::path& log);

}  // namespace packer
