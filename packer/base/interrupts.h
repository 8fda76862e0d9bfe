// What an interrupted packer must undo: SIGINT, SIGTERM or SIGHUP ends the
// child tools it waits for (by their process ids) and removes its scratch
// files and folders, then ends the packer by the same signal, so that the
// caller sees it was interrupted. Each guard registers one thing for its
// lifetime; the handler works from fixed tables and allocates nothing.
#pragma once

#include <filesystem>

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

   private:
    int slot_ = -1;
};

}  // namespace packer
