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
    std::string loader = "wine";                     // the wine that runs programs
};

// The run's session: its 32-bit prefix, or its 64-bit one while a test has
// chosen it.
const WineSession& session();

// Makes the 64-bit prefix (Debian's wine64; a template made once per build
// folder like the 32-bit one) the one that every rig call uses, or the
// 32-bit one again. The 64-bit prefix is laid out on first use.
void use_64bit_prefix(bool on);

// Runs `wine ARGS...` in the session's prefix, with `extra` added to the
// environment.
HostResult run_wine(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& extra,
                    const std::filesystem::path& output, int timeout_ms);

}  // namespace rig
