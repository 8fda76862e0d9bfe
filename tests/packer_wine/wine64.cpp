/*
 * Keeps one 64-bit Wine prefix ready for a whole GoogleTest run and starts programs in it or
 * directly on the host. A global test environment takes a lock on the folder, builds the prefix if
 * its stamp is out of date, and leaves a wineserver running. What it sets up lands in one shared
 * session, which run_program reads for its Wine environment, so Wine runs belong after SetUp has
 * succeeded.
 */
#include "tests/packer_wine/wine64.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace wine64 {
namespace {

namespace fs = std::filesystem;

// Part of the stamp that ensure_prefix compares: changing this text makes existing prefixes get
// rebuilt.
const char kPrefixRecipe[] = "corvanel 64-bit packer prefix 1";

fs::path wine_folder() { return fs::path(CORVANEL_BINARY_DIR) / "wine64"; }

// A console program needs no display: none is given, so that nothing here
// can open a window on another run's screen.
std::map<std::string, std::string> environment_for(const fs::path& prefix) {
    std::map<std::string, std::string> environment;
    for (const auto& [name, value] : rig::host_environment()) {
        // Host settings that would change the outcome are dropped by prefix: an inherited LC_ALL,
        // for example, would override the LANG set below.
        const bool ours = name.rfind("WINE", 0) == 0 || name.rfind("LC_", 0) == 0 ||
                          name == "DISPLAY" || name == "LANG";
        if (!ours) environment[name] = value;
    }
    environment["WINEPREFIX"] = prefix.string();
    environment["WINEARCH"] = "win64";
    environment["WINEDEBUG"] = "-all";
    // The empty load order after "=" disables both DLLs, so that creating the prefix does not ask
    // to install Mono or Gecko.
    environment["WINEDLLOVERRIDES"] = "mscoree,mshtml=";
    environment["LANG"] = "C.UTF-8";
    return environment;
}

class Environment : public ::testing::Environment {
   public:
    void SetUp() override {
        try {
            start();
            state().ready = true;
        } catch (const std::exception& failure) {
            state().failure = failure.what();
            ADD_FAILURE() << "the 64-bit Wine prefix could not start: " << failure.what();
        }
    }

    void TearDown() override {
        // The order matters: the lock goes last, so that another run cannot take the folder while
        // this one's processes are still ending.
        if (server_up_) run_host(command({"wineserver", "-k"}), 30000);
        rig::wait_for_descendants({}, 15000);
        if (lock_ >= 0) close(lock_);
    }

    static Session& state() {
        static Session session;
        return session;
    }

   private:
    rig::HostCommand command(std::vector<std::string> argv) const {
        rig::HostCommand host;
        host.argv = std::move(argv);
        host.environment = state().environment;
        host.output = wine_folder() / "wine.log";
        return host;
    }

    void start() {
        // Must come before any Wine command: a wineserver detaches from its parent, and as
        // subreaper this process inherits it and can wait for it.
        rig::become_subreaper();
        fs::create_directories(wine_folder());
        const fs::path lock = wine_folder() / "prefix.lock";
        // Close-on-exec keeps the descriptor out of started programs; a surviving wineserver would
        // otherwise go on holding the flock.
        lock_ = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (lock_ < 0 || flock(lock_, LOCK_EX | LOCK_NB) != 0)
            throw std::runtime_error("another run holds " + lock.string());
        state().prefix = wine_folder() / "prefix";
        state().environment = environment_for(state().prefix);
        ensure_prefix();
        // Up for the whole run, so that each program does not start one.
        if (run_host(command({"wineserver", "-p30"}), 30000).status != 0)
            throw std::runtime_error("wineserver -p failed");
        server_up_ = true;
    }

    // Made once per build folder and Wine version: the packer changes
    // nothing in it.
    void ensure_prefix() {
        rig::HostCommand version = command({"wine", "--version"});
        version.output = wine_folder() / "wine-version.txt";
        fs::remove(version.output);  // the output is appended to
        run_host(version, 30000);
        const std::string wanted = rig::read_file(version.output) + kPrefixRecipe + "\n";
        const fs::path stamp = wine_folder() / "prefix.stamp";
        if (fs::exists(state().prefix) && fs::exists(stamp) && rig::read_file(stamp) == wanted)
            return;
        // The stamp is removed first and written last, so a build that is interrupted or fails
        // leaves none and the next run starts afresh.
        fs::remove(stamp);
        fs::remove_all(state().prefix);
        rig::HostCommand boot = command({"wine", "wineboot", "--init"});
        rig::HostResult booted = run_host(boot, 300000);
        // Waits for the boot's wineserver to exit, since it writes the registry to disk as it
        // ends.
        run_host(command({"wineserver", "-w"}), 120000);
        if (booted.timed_out || booted.status != 0)
            throw std::runtime_error("wineboot failed (see " + boot.output.string() + ")");
        std::ofstream(stamp, std::ios::binary) << wanted;
    }

    int lock_ = -1;
    bool server_up_ = false;
};

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new Environment);

std::string read_text(const fs::path& path) {
    std::string text = rig::read_file(path);
    fs::remove(path);
    return text;
}

}  // namespace

const Session& session() { return Environment::state(); }

// Drops a "\r" only directly before "\n": "a\r\r\n" becomes "a\r\n", and a lone "\r" stays.
std::string without_carriage_returns(std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

Outcome run_program(const std::vector<std::string>& argv, const fs::path& folder, bool under_wine) {
    // The last "sh" fills $0, so "$@" begins with the program; exec then replaces the shell, and
    // the status is the program's own.
    rig::HostCommand host;
    // Standard error apart from standard output.
    host.argv = {"sh", "-c", "exec \"$@\" 2>.stderr", "sh"};
    if (under_wine) host.argv.push_back("wine");
    host.argv.insert(host.argv.end(), argv.begin(), argv.end());
    host.environment = under_wine ? session().environment : rig::host_environment();
    host.folder = folder;
    host.output = folder / ".stdout";
    const rig::HostResult result = rig::run_host(host, 120000);
    Outcome run;
    run.status = result.timed_out ? -1 : result.status;
    run.out = read_text(folder / ".stdout");
    run.err = read_text(folder / ".stderr");
    if (under_wine) {
        run.out = without_carriage_returns(run.out);
        run.err = without_carriage_returns(run.err);
    }
    return run;
}

}  // namespace wine64
