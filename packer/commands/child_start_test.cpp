// A child tool is in the interrupt guard from the moment it exists: a signal
// that comes between its start and its registration ends it with the rest,
// and the tool itself starts with no signal held back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include "packer/base/interrupts.h"
#include "packer/base/test_support.h"
#include "packer/msi/msi_tools.h"
#include "packer/signing/sign_tools.h"

extern char** environ;

namespace packer {
namespace {

using ChildStart = testing::ScratchTest;

// The "SigBlk:" line of a process's status: the signals it holds back.
std::string held_signals(std::istream& status) {
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigBlk:", 0) == 0) return line;
    return "no SigBlk line";
}

// The signal is sent by the start itself, after the child exists and before
// `start_guarded` has put it in the guard: the latest moment of the window.
// A copy of the test process plays the packer; it must end by that signal,
// having ended and reaped the child, whose id then names no process.
TEST(ChildStartSignal, ASignalBetweenTheStartAndTheGuardEndsTheChild) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t packer = ::fork();
        ASSERT_GE(packer, 0);
        if (packer == 0) {
            ::close(report[0]);
            install_interrupt_handlers();
            std::optional<ChildGuard> guard;
            start_guarded(guard, [&](long& pid, const sigset_t& mask) {
                posix_spawnattr_t attributes;
                posix_spawnattr_init(&attributes);
                posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
                posix_spawnattr_setsigmask(&attributes, &mask);
                char sleep[] = "sleep";
                char seconds[] = "30";
                char* argv[] = {sleep, seconds, nullptr};
                pid_t child = 0;
                const int started = posix_spawnp(&child, "sleep", nullptr, &attributes, argv, environ);
                pid = child;
                if (::write(report[1], &child, sizeof child) != sizeof child) ::_exit(4);
                ::kill(::getpid(), signal);
                return started;
            });
            ::_exit(3);  // the signal was never handled
        }
        ::close(report[1]);
        pid_t child = 0;
        const bool reported = ::read(report[0], &child, sizeof child) == sizeof child;
        ::close(report[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(packer, &status, 0), packer);
        ASSERT_TRUE(reported);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
            << "the packer's status: " << status;
        const bool alive = ::kill(child, 0) == 0;
        EXPECT_FALSE(alive) << "the tool still runs";
        if (alive) ::kill(child, SIGKILL);
    }
}

// Each way the packer starts a tool passes on the signals the packer itself
// held back before, and none of those held while the tool was started.
TEST_F(ChildStart, ToolsStartWithThePackersOwnSignalMask) {
    std::ifstream own("/proc/self/status");
    const std::string expected = held_signals(own);
    // grep as the tool, as it leaves its mask as it found it (a shell
    // clears it).
    const std::vector<std::string> report = {"grep", "SigBlk", "/proc/self/status"};
    struct Runner {
        const char* name;
        std::function<std::string()> run;
    };
    const Runner runners[] = {
        {"signing's tools",
         [&] {
             Result<ToolRun> run = run_tool(report, "");
             return run ? run->output : run.message();
         }},
        {"the installer's tools",
         [&] {
             const Status run = run_tool(report, path(""), path("tool.log"));
             if (!run) return run.message();
             std::ifstream log(path("tool.log"));
             return std::string(std::istreambuf_iterator<char>(log), {});
         }},
    };
    for (const Runner& runner : runners) {
        SCOPED_TRACE(runner.name);
        std::istringstream output(runner.run());
        EXPECT_EQ(held_signals(output), expected);
    }
}

}  // namespace
}  // namespace packer
