// The 64-bit Wine prefix that runs corvanel.exe: made once per build folder
// under build/wine64, its wineserver up while the tests run and ended by
// them after the last.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/wine/host_process.h"

namespace wine64 {

struct Session {
    bool ready = false;
    std::string failure;  // why the prefix is not ready
    std::filesystem::path prefix;
    std::map<std::string, std::string> environment;  // for every wine command
};

const Session& session();

struct Outcome {
    int status = -1;  // -1: ended after the time-out
    std::string out;  // line ends as on Linux: a Windows program's "\r\n" read as "\n"
    std::string err;
};

// Runs ARGV in `folder`, under the prefix's Wine when `under_wine`.
Outcome run_program(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                    bool under_wine);

std::string without_carriage_returns(std::string text);

}  // namespace wine64
