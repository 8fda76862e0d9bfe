// Runs a packer, the Linux one on the host or corvanel.exe in the rig's
// 64-bit Wine prefix, and reads back what it printed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace packer_wine {

struct Outcome {
    int status = -1;  // -1: ended after the time-out
    std::string out;  // line ends as on Linux: a Windows program's "\r\n" read as "\n"
    std::string err;
};

// Runs ARGV in `folder`, under the rig's 64-bit Wine when `under_wine`.
Outcome run_program(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                    bool under_wine);

std::string without_carriage_returns(std::string text);

}  // namespace packer_wine
