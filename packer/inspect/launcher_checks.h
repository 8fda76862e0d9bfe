// Every rule of a launcher file's layout, one sentence per broken rule: what
// `check` reports.
#pragma once

#include <string>
#include <vector>

#include "packer/base/result.h"
#include "packer/inspect/launcher_file.h"

namespace packer {

// The image's headers and section table.
std::vector<std::string> header_problems(const PeImage& image);

// Everything: headers, the resource section, entries, archive and safety.
std::vector<std::string> launcher_problems(const LauncherFile& file);

}  // namespace packer
