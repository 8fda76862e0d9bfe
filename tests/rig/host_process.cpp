/*
 * Starts host programs with fork and exec, and collects their exit statuses by polling. A pipe
 * that closes on a successful exec tells the parent whether the program started; the wait loop
 * then reaps stray children as it polls. Waiting and reaping share one set of process ids, so that
 * the reaper does not take a status a waiter still needs. The set is not locked, so these calls
 * belong on one thread.
 */
#include "tests/rig/host_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace rig {
namespace {

// Processes someone waits for by id; the orphan reaper leaves them alone.
std::set<pid_t>& awaited() {
    static std::set<pid_t> pids;
    return pids;
}

// Follows the shell's convention: a process killed by SIGKILL (9) gives 137.
int decode_status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Runs in the forked child and does not return. A bad folder or output file ends it with 126 and
// no report, so start_host still returns the pid and the wait sees the 126.
[[noreturn]] void exec_child(const HostCommand& command, int report_fd) {
    if (command.end_with_rig) prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (!command.folder.empty() && chdir(command.folder.c_str()) != 0) _exit(126);
    int input = open("/dev/null", O_RDONLY);
    std::string output = command.output.empty() ? "/dev/null" : command.output.string();
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (input < 0 || out < 0) _exit(126);
    dup2(input, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (command.pass_fd >= 0 && command.pass_fd != 3 && dup2(command.pass_fd, 3) < 0) _exit(126);
    // Descriptors the rig holds must not leak into the program; the passed one and the report pipe
    // stay, the latter until exec closes it.
    for (int fd = command.pass_fd >= 0 ? 4 : 3; fd < 1024; ++fd) {
        if (fd != report_fd) close(fd);
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : command.environment) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    // The pointers go into the strings' own storage, so this starts only once entries has stopped
    // growing.
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (const std::string& arg : command.argv) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // The search uses the rig's own PATH, not the one in command.environment.
    execvpe(argv[0], argv.data(), envp.data());
    int error = errno;
    (void)!write(report_fd, &error, sizeof error);
    _exit(127);
}

}  // namespace

pid_t start_host(const HostCommand& command) {
    if (command.argv.empty()) throw std::runtime_error("start_host: no command");
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("start_host: pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("start_host: fork failed");
    if (pid == 0) exec_child(command, report[1]);
    // With the parent's write end open, the read below would not see end of file after a
    // successful exec.
    close(report[1]);
    int error = 0;
    ssize_t got = read(report[0], &error, sizeof error);
    close(report[0]);
    // A full int means exec failed; the child is reaped before the throw so that no zombie stays.
    if (got == sizeof error) {
        waitpid(pid, nullptr, 0);
        throw std::runtime_error("cannot start " + command.argv[0] + ": " + std::strerror(error));
    }
    return pid;
}

HostResult wait_host(pid_t pid, int timeout_ms) {
    // Registered before the loop, whose reap_orphans call could otherwise take this child's
    // status.
    awaited().insert(pid);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    HostResult result;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            result.status = decode_status(status);
            break;
        }
        if (done < 0) break;  // not our child (any more)
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.status = decode_status(status);
            result.timed_out = true;
            break;
        }
        reap_orphans();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    awaited().erase(pid);
    return result;
}

HostResult run_host(const HostCommand& command, int timeout_ms) {
    return wait_host(start_host(command), timeout_ms);
}

void end_host(pid_t pid, int grace_ms) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    wait_host(pid, grace_ms);  // sends SIGKILL after the grace
}

void become_subreaper() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

void reap_orphans() {
    for (;;) {
        siginfo_t info = {};
        // WNOWAIT looks at the ended child but leaves it waitable, so an awaited one can still be
        // collected by its waiter.
        if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return;
        if (info.si_pid == 0 || awaited().count(info.si_pid) != 0) return;
        waitpid(info.si_pid, nullptr, 0);
    }
}

namespace {

// The ids of the rig's living children.
std::vector<pid_t> children() {
    std::vector<pid_t> pids;
    std::string self = std::to_string(getpid());
    std::ifstream list("/proc/self/task/" + self + "/children");
    pid_t pid = 0;
    while (list >> pid) pids.push_back(pid);
    return pids;
}

}  // namespace

// Looks at direct children, which covers orphaned descendants once become_subreaper has made the
// rig their new parent. Returns quietly at the deadline, even with processes left.
void wait_for_descendants(const std::vector<pid_t>& keep, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        reap_orphans();
        bool others = false;
        for (pid_t pid : children()) {
            bool kept = false;
            for (pid_t k : keep) kept = kept || k == pid;
            others = others || !kept;
        }
        if (!others || std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::map<std::string, std::string> host_environment() {
    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (equals == nullptr) continue;
        // Splits at the first equals sign, so "A=b=c" gives A the value "b=c".
        environment[std::string(*entry, equals - *entry)] = equals + 1;
    }
    return environment;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace rig
