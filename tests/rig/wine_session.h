// The display and Wine prefixes of one run of a Wine test binary: the
// display started by a global test environment before the first test, each
// prefix (32 or 64 bits) laid out when a test first uses it, and all of it
// ended after the last test. One folder per build (build/wine) holds the
// templates and the run's prefixes.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/rig/host_process.h"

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
// chosen it; the prefix is laid out on the first call that wants it.
const WineSession& session();

// Makes the 64-bit prefix (Debian's wine64; a template made once per build
// folder like the 32-bit one) the one that every rig call uses, or the
// 32-bit one again.
void use_64bit_prefix(bool on);

// Runs `wine ARGS...` in the session's prefix, with `extra` added to the
// environment.
HostResult run_wine(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& extra,
                    const std::filesystem::path& output, int timeout_ms);

}  // namespace rig
