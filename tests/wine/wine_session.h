// The display and Wine prefix of one run of the Wine tests, set up by a
// global test environment before the first test and ended after the last.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/wine/host_process.h"

namespace rig {

struct WineSession {
    bool ready = false;
    std::string failure;  // why the session is not ready
    std::filesystem::path prefix;
    std::string display;                             // ":N"
    std::map<std::string, std::string> environment;  // for every wine command
};

// The run's session.
const WineSession& session();

// Runs `wine ARGS...` in the session's prefix, with `extra` added to the
// environment.
HostResult run_wine(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& extra,
                    const std::filesystem::path& output, int timeout_ms);

}  // namespace rig
