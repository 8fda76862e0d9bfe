// `corvanel show`: a launcher file's contents for people, or as JSON, both
// printed from one description.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "packer/base/description.h"
#include "packer/base/result.h"
#include "packer/inspect/launcher_file.h"

namespace packer {

Node describe_report(const LauncherReport& report);
void print_report(const LauncherReport& report, std::ostream& out);
std::string report_json(const LauncherReport& report);

Status show_command(const std::filesystem::path& path, bool json, std::ostream& out);

}  // namespace packer
