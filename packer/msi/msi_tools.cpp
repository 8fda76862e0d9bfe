/*
 * Runs one outside program to its end and turns the outcome into a Status. On Windows nothing is
 * started and the call just returns an error. Elsewhere the child gets its folder and streams
 * through spawn file actions, the parent waits for it, and the log the child filled supplies the
 * detail of a failure message.
 */
#include "packer/msi/msi_tools.h"

#ifdef _WIN32

namespace packer {

// wixl is a Linux program: a Windows build of the packer builds no packages.
Status run_tool(const std::vector<std::string>& argv, const std::filesystem::path&,
                const std::filesystem::path&) {
    return error(argv.front() + ": installer packages are built on Linux, with Debian's wixl");
}

}  // namespace packer

#else

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "packer/base/interrupts.h"

namespace packer {
namespace {

// Blank lines are skipped, so trailing newlines do not hide the message. A log that cannot be
// opened or holds no text gives an empty string.
std::string last_line(const std::filesystem::path& log) {
    std::ifstream in(log);
    std::string line;
    std::string last;
    while (std::getline(in, line))
        if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
    return last;
}

}  // namespace

Status run_tool(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                const std::filesystem::path& log) {
    // argv must hold at least the program's name.
    const std::string& program = argv.front();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they are added, so a relative log path is opened inside
    // `folder`.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Sharing one open file keeps a single write position; two separate opens would overwrite each
    // other's output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // A program that reads its input gets end of file instead of waiting on a terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    std::optional<ChildGuard> running;
    const int started = spawn_guarded(running, program, argv, actions, attributes);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // Spawning reports its error as the returned number, while a failed wait below leaves it in
    // errno.
    if (started == ENOENT)
        return error(program + ": not found; install Debian's wixl and msitools packages");
    if (started != 0) return error(program + ": cannot be started: " + std::strerror(started));
    const int status = running->wait();
    if (status < 0) return error(program + ": lost: " + std::strerror(errno));
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    const std::string why = WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status))
                                              : "signal " + std::to_string(WTERMSIG(status));
    const std::string line = last_line(log);
    // For example "wixl failed (status 1): " and the log's last line; with an empty log the text
    // stops after the bracket.
    return error(program + " failed (" + why + ")" + (line.empty() ? "" : ": " + line));
}

}  // namespace packer

#endif
