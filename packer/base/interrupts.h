// What an interrupted packer must undo: SIGINT, SIGTERM or SIGHUP ends the
// child tools it waits for (by their process ids) and removes its scratch
// files and folders, then ends the packer by the same signal, so that the
// caller sees it was interrupted. Each guard registers one thing for its
// lifetime; the handler works from fixed tables and allocates nothing.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <spawn.h>
#endif

namespace packer {

// Once, before anything is written.
void install_interrupt_handlers();

// A scratch file or folder, removed (a folder with all it holds, links
// not followed) when a signal ends the packer while the guard lives.
class ScratchGuard {
   public:
    ScratchGuard() = default;
    explicit ScratchGuard(const std::filesystem::path& path);
    ScratchGuard(ScratchGuard&& other) noexcept;
    ScratchGuard& operator=(ScratchGuard&& other) noexcept;
    ScratchGuard(const ScratchGuard&) = delete;
    ScratchGuard& operator=(const ScratchGuard&) = delete;
    ~ScratchGuard();

   private:
    int slot_ = -1;
};

// A child process, ended when a signal ends the packer while the guard
// lives.
class ChildGuard {
   public:
    explicit ChildGuard(long pid);
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;
    ~ChildGuard();

    // Waits for the child to end and gives its status as waitpid does (-1,
    // errno set, when it cannot). The child is let go of only once it has
    // ended and before it is reaped, so a signal at any point ends it, and
    // never a process that has taken its id since.
    int wait();

   private:
    long pid_ = 0;
    int slot_ = -1;
};

#ifndef _WIN32
// Runs `start`, which starts a child process, sets `pid` to its id and
// gives 0 (or an error number), with the handled signals held back until
// the child is in `guard`, so that a signal coming in between ends it too.
// `start` gives the child `mask` as its signal mask (the packer's own from
// before, with posix_spawnattr_setsigmask), or it would start with them
// held back.
int start_guarded(std::optional<ChildGuard>& guard,
                  const std::function<int(long& pid, const sigset_t& mask)>& start);

// The tools' start: posix_spawnp of `program` with `arguments` (the first
// the program's own name) through start_guarded, with the packer's own
// signal mask set in `attributes` (whose flags must hold
// POSIX_SPAWN_SETSIGMASK) and the packer's environment.
int spawn_guarded(std::optional<ChildGuard>& guard, const std::string& program,
                  const std::vector<std::string>& arguments,
                  const posix_spawn_file_actions_t& actions, posix_spawnattr_t& attributes);
#endif

}  // namespace packer
