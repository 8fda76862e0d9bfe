// Host processes of the rig (Xvfb, wine, wineserver, the packer): started
// with an exact environment, waited for with a time-out, ended by their
// process id.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace rig {

struct HostCommand {
    std::vector<std::string> argv;                   // argv[0] is looked up on the PATH
    std::map<std::string, std::string> environment;  // the whole environment
    std::filesystem::path folder;                    // empty: the rig's own
    std::filesystem::path output;                    // standard output and error; empty: /dev/null
    int pass_fd = -1;                                // kept open in the child as fd 3
    bool end_with_rig = false;                       // the child is ended when the rig ends
};

struct HostResult {
    int status = -1;         // exit status, or 128 + signal
    bool timed_out = false;  // ended by the rig after the time-out
};

// Starts the command and gives its process id; throws when it cannot start.
pid_t start_host(const HostCommand& command);
// Waits up to `timeout_ms` for the process; on time-out ends it (SIGKILL)
// and reports so.
HostResult wait_host(pid_t pid, int timeout_ms);
// Runs the command to its end, at most `timeout_ms`.
HostResult run_host(const HostCommand& command, int timeout_ms);
// Ends a process the rig started: SIGTERM, then SIGKILL after `grace_ms`.
void end_host(pid_t pid, int grace_ms = 2000);

// Makes the rig the reaper of its orphaned descendants (wineserver and the
// Windows processes detach from the programs that started them), so that
// they are not left as zombies.
void become_subreaper();
// Reaps every ended descendant that no one waits for by id.
void reap_orphans();
// Waits up to `timeout_ms` until no descendant but `keep` is left, reaping
// them.
void wait_for_descendants(const std::vector<pid_t>& keep, int timeout_ms);

// The host's environment with these variables replaced.
std::map<std::string, std::string> host_environment();

// Every byte of a host file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

}  // namespace rig
