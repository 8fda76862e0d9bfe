// The Windows service a package registers for a service launcher
// (`[msi] service = true`): what the launcher's own entries say of it,
// each text checked as the package stores it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "packer/base/result.h"
#include "packer/settings/input_files.h"

namespace packer {

struct MsiService {
    std::string name;          // the service manager's key for it
    std::string display_name;  // the services list's name
    std::string description;   // empty: none
    bool auto_start = true;    // with the system; else when asked ("demand")
    // What the service manager starts the launcher with, after its quoted
    // path: the mark that tells it that it runs as the service.
    std::string arguments;
    // The launcher asks for failure actions, which the package cannot set.
    bool restart_on_failure = false;
};

// The settings a launcher file holds, or will hold once packed.
struct LauncherEntries {
    EntryMap entries;
    std::uint32_t code_page = 1252;  // of its texts
    bool console = false;            // the console flavour
};

// The service the entries describe; `file` names the launcher in messages.
// Fails, in one line, when the launcher is not a service or a text is one
// the package cannot hold.
Result<MsiService> launcher_service(const LauncherEntries& launcher, const std::string& file);

}  // namespace packer
