// What the launcher's end-to-end tests share: packing a launcher with exact
// configuration entries, quoting Windows paths, the texts they expect.
#pragma once

#include <map>
#include <string>

#include "config/config_ids.h"
#include "tests/rig/rig.h"
#include "tests/rig/wine_session.h"

namespace rig {

inline constexpr char kErrorStarting[] = "Error occured while starting the application...\n";

class LaunchTest : public WineTest {
   protected:
    using Entries = std::map<uint16_t, std::string>;

    // Packs the sample archive into a launcher at `path` (a host path) with
    // exactly these configuration entries, each stored with its NUL (no
    // runtime_search of the packer's own: legacy stores none).
    fs::path launcher(const fs::path& path, const Entries& entries) {
        Pack pack;
        pack.out = path;
        pack.entries = entries;
        pack.settings = {"runtime_search=legacy"};
        rig::pack(pack);
        return path;
    }
    fs::path launcher(const Entries& entries) { return launcher(folder() / "demo.exe", entries); }

    // A Windows path in double quotes.
    static std::string quoted(const fs::path& host) { return "\"" + windows_path(host) + "\""; }

    // The child command line for a runtime `exe` started by `launcher` with
    // this argument string after the archive.
    static std::string child_line(const fs::path& exe, const fs::path& launcher,
                                  const std::string& after = {}, const std::string& options = {}) {
        return quoted(exe) + " " + (options.empty() ? "" : options + " ") + "-jar " +
               quoted(launcher) + (after.empty() ? "" : " " + after);
    }
};

// A launch test in the 64-bit prefix, where the registry has both views and
// the runtime may be either width.
class LaunchTest64 : public LaunchTest {
   protected:
    void SetUp() override {
        use_64bit_prefix(true);
        LaunchTest::SetUp();
    }
    void TearDown() override {
        LaunchTest::TearDown();
        use_64bit_prefix(false);
    }
};

}  // namespace rig
