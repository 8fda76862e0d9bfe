/*
 * Runs a command-line tool as a child process and gives back its exit status and merged output; on
 * Windows the same entry points only return errors. run_tool makes two pipes, spawns the child on
 * them, hands over the input, reads until end of file and only then waits. Which pipe end gets
 * closed at which moment decides whether either side ever sees that end of file. tool_reason picks
 * one readable line out of such output, and PrivateFolder owns a temporary directory from creation
 * until its last holder is destroyed.
 */
#include "packer/signing/sign_tools.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include <utility>

#include "packer/base/file_io.h"

namespace packer {

#ifdef _WIN32
// This build has no runner of its own: signing is done by a packer built
// for the machine osslsigncode runs on.
Result<ToolRun> run_tool(const std::vector<std::string>& arguments, const std::string&) {
    return error("cannot run " + arguments.front() + ": this corvanel cannot sign on Windows");
}

Result<PrivateFolder> PrivateFolder::create() {
    return error("this corvanel cannot sign on Windows");
}
#else
namespace {

// Both ends of a pipe, closed on every path.
struct Pipe {
    int read = -1;
    int write = -1;
    ~Pipe() {
        close_read();
        close_write();
    }
    // Setting the field to -1 lets run_tool close an end early and the destructor run afterwards
    // without closing a descriptor number that has since been reused.
    void close_read() {
        if (read >= 0) ::close(read);
        read = -1;
    }
    void close_write() {
        if (write >= 0) ::close(write);
        write = -1;
    }
};

// Close-on-exec keeps the child from inheriting the original ends. Were the child to hold the
// write end of its own input, it would never see that input end. The copies made by dup2 on 0, 1
// and 2 lose the flag and survive the exec.
bool open_pipe(Pipe& pipe) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    pipe.read = ends[0];
    pipe.write = ends[1];
    return true;
}

// A write may take only part of the data or be interrupted, so this goes on from the bytes already
// taken. Returns false on any other failure, such as a reader that has gone.
bool write_all(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t written = ::write(fd, data.data() + done, data.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

// The list must not be empty, since its first entry is the program. A tool that starts and then
// fails is still a successful result here; its failure shows in status and output.
Result<ToolRun> run_tool(const std::vector<std::string>& arguments, const std::string& input) {
    const std::string program = arguments.front();
    Pipe in;
    Pipe out;
    if (!open_pipe(in) || !open_pipe(out))
        return error(program + ": cannot make a pipe: " + system_reason());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.read, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write, 1);
    posix_spawn_file_actions_adddup2(&actions, out.write, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own has no terminal, so a key that wants a password
    // it was not given fails instead of asking.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    std::optional<ChildGuard> running;
    const int started = spawn_guarded(running, program, arguments, actions, attributes);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    in.close_read();
    // The child now has its own copy. While this process kept a write end open, the read loop
    // below would never reach end of file.
    out.close_write();
    // The spawn hands back an error number rather than setting errno. The install hint is only for
    // a bare name not found on PATH, not for a path with a slash.
    if (started != 0)
        return error("cannot run " + program + ": " + lower_first(std::strerror(started)) +
                     (started == ENOENT && program.find('/') == std::string::npos
                          ? " (install it: apt install " + program + ")"
                          : ""));

    // A tool that does not read its input must not stop us: ignore the pipe's end.
    struct sigaction ignore {};
    struct sigaction previous {};
    // Done after the spawn, because an ignored signal stays ignored across exec and the tool would
    // inherit it. The old handling is put back once the input is written.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    write_all(in.write, input);
    // End of file on its standard input tells the tool that nothing more is coming.
    in.close_write();
    ::sigaction(SIGPIPE, &previous, nullptr);

    ToolRun run;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(out.read, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        run.output.append(buffer, static_cast<std::size_t>(got));
    }
    const int status = running->wait();
    // An exit with 1 gives 1; an end by a signal, or a failed wait, gives -1.
    run.status = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

Result<PrivateFolder> PrivateFolder::create() {
    std::error_code code;
    std::filesystem::path base = std::filesystem::temp_directory_path(code);
    if (code) base = "/tmp";
    std::string pattern = (base / "corvanel-sign-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so afterwards pattern holds the real folder
    // name, and it creates the folder with mode 0700.
    if (!::mkdtemp(pattern.data()))
        return error("cannot make a private temporary folder in " + base.string() + ": " +
                     system_reason());
    return PrivateFolder(pattern);
}

#endif

std::string tool_reason(const std::string& output) {
    std::size_t at = 0;
    while (at < output.size()) {
        std::size_t end = output.find('\n', at);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        // A coded line has nothing but hex digits before ":error:", as in "40A7:error:...". A line
        // like "Cannot load:error:..." is kept, because its first other character comes before
        // that colon.
        const std::size_t colon = line.find(":error:");
        const bool coded =
            colon != std::string::npos && line.find_first_not_of("0123456789ABCDEFabcdef") == colon;
        if (line.empty() || coded || line.find("pass phrase") != std::string::npos) continue;
        return lower_first(line);
    }
    return "it gave no reason";
}

// The source is left with an empty path, which its destructor takes to mean that it owns no
// folder.
PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept
    : path_(std::exchange(other.path_, {})), guard_(std::move(other.guard_)) {}

PrivateFolder::~PrivateFolder() {
    if (path_.empty()) return;
    // Taking the error code keeps remove_all from throwing on a file system error inside a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace packer
