#include "packer/base/interrupts.h"

#include <utility>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;
#endif

namespace packer {

#ifdef _WIN32
// Windows ends a console program on Ctrl+C without running its clean-up
// either way; the scratch files there are beside the output, named as such.
void install_interrupt_handlers() {}
ScratchGuard::ScratchGuard(const std::filesystem::path&) {}
ChildGuard::ChildGuard(long) {}
ChildGuard::~ChildGuard() {}
ScratchGuard::~ScratchGuard() {}
ScratchGuard::ScratchGuard(ScratchGuard&& other) noexcept : slot_(std::exchange(other.slot_, -1)) {}
ScratchGuard& ScratchGuard::operator=(ScratchGuard&& other) noexcept {
    std::swap(slot_, other.slot_);
    return *this;
}
#else
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kMaxScratch = 32;
constexpr int kMaxChildren = 8;
constexpr int kMaxDepth = 32;

struct ScratchSlot {
    volatile sig_atomic_t used = 0;
    char path[4096] = {};
};

ScratchSlot g_scratch[kMaxScratch];
volatile pid_t g_children[kMaxChildren];

// The tables change with the signals blocked, so the handler never sees
// half an entry.
class SignalsBlocked {
   public:
    SignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        for (const int signal : kSignals) sigaddset(&set, signal);
        sigprocmask(SIG_BLOCK, &set, &previous_);
    }
    ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

   private:
    sigset_t previous_;
};

// Removes what `name` names below the open folder `folder`, without
// following a link; only system calls, as a signal handler may make.
void remove_below(int folder, const char* name, int depth) {
    if (unlinkat(folder, name, 0) == 0 || depth >= kMaxDepth) return;
    const int inner = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0) return;
    char buffer[4096];
    // Entries removed shift the listing: it is read again from the start
    // until a pass finds nothing but "." and "..".
    for (bool removed = true; removed;) {
        removed = false;
        lseek(inner, 0, SEEK_SET);
        for (long got; (got = syscall(SYS_getdents64, inner, buffer, sizeof buffer)) > 0;) {
            for (long at = 0; at < got;) {
                struct Entry {
                    ino64_t inode;
                    off64_t offset;
                    unsigned short length;
                    unsigned char type;
                    char name[1];
                };
                const auto* entry = reinterpret_cast<const Entry*>(buffer + at);
                at += entry->length;
                if (std::strcmp(entry->name, ".") == 0 || std::strcmp(entry->name, "..") == 0)
                    continue;
                remove_below(inner, entry->name, depth + 1);
                removed = true;
            }
        }
    }
    close(inner);
    unlinkat(folder, name, AT_REMOVEDIR);
}

void on_signal(int signal) {
    for (volatile pid_t& child : g_children) {
        const pid_t pid = child;
        if (pid <= 0) continue;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        child = 0;
    }
    for (ScratchSlot& slot : g_scratch)
        if (slot.used) remove_below(AT_FDCWD, slot.path, 0);
    struct sigaction original {};
    original.sa_handler = SIG_DFL;
    sigemptyset(&original.sa_mask);
    sigaction(signal, &original, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
}

}  // namespace

void install_interrupt_handlers() {
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals) sigaddset(&action.sa_mask, signal);
    for (const int signal : kSignals) {
        struct sigaction previous {};
        sigaction(signal, nullptr, &previous);
        // A signal the caller ignores (nohup) stays ignored.
        if (previous.sa_handler != SIG_IGN) sigaction(signal, &action, nullptr);
    }
}

ScratchGuard::ScratchGuard(const std::filesystem::path& path) {
    const std::string absolute = std::filesystem::absolute(path).string();
    if (absolute.size() >= sizeof g_scratch[0].path) return;
    SignalsBlocked blocked;
    for (int i = 0; i < kMaxScratch; ++i) {
        if (g_scratch[i].used) continue;
        std::memcpy(g_scratch[i].path, absolute.c_str(), absolute.size() + 1);
        g_scratch[i].used = 1;
        slot_ = i;
        return;
    }
}

ScratchGuard::ScratchGuard(ScratchGuard&& other) noexcept : slot_(std::exchange(other.slot_, -1)) {}

ScratchGuard& ScratchGuard::operator=(ScratchGuard&& other) noexcept {
    std::swap(slot_, other.slot_);
    return *this;
}

ScratchGuard::~ScratchGuard() {
    if (slot_ < 0) return;
    SignalsBlocked blocked;
    g_scratch[slot_].used = 0;
}

ChildGuard::ChildGuard(long pid) : pid_(pid) {
    SignalsBlocked blocked;
    for (int i = 0; i < kMaxChildren; ++i) {
        if (g_children[i] != 0) continue;
        g_children[i] = static_cast<pid_t>(pid);
        slot_ = i;
        return;
    }
}

ChildGuard::~ChildGuard() {
    if (slot_ < 0) return;
    SignalsBlocked blocked;
    g_children[slot_] = 0;
    slot_ = -1;
}

int ChildGuard::wait() {
    const pid_t pid = static_cast<pid_t>(pid_);
    // Ended but not reaped, the child keeps its id: the handler may still
    // signal and reap it until it is let go of here.
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0)
        if (errno != EINTR) return -1;
    {
        SignalsBlocked blocked;
        // The handler reaped it in the meantime: it ends the packer, so
        // this is not reached then.
        if (slot_ >= 0) g_children[slot_] = 0;
        slot_ = -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return status;
}

int start_guarded(std::optional<ChildGuard>& guard,
                  const std::function<int(long& pid, const sigset_t& mask)>& start) {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kSignals) sigaddset(&held, signal);
    sigset_t mask;
    sigprocmask(SIG_BLOCK, &held, &mask);
    long pid = 0;
    const int started = start(pid, mask);
    if (started == 0) guard.emplace(pid);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    return started;
}

int spawn_guarded(std::optional<ChildGuard>& guard, const std::string& program,
                  const std::vector<std::string>& arguments,
                  const posix_spawn_file_actions_t& actions, posix_spawnattr_t& attributes) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return start_guarded(guard, [&](long& pid, const sigset_t& mask) {
        posix_spawnattr_setsigmask(&attributes, &mask);
        pid_t child = 0;
        const int spawned =
            posix_spawnp(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
        pid = child;
        return spawned;
    });
}
#endif

}  // namespace packer
