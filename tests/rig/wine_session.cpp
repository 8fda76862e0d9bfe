/*
 * Gives every Wine test a private display and a fresh prefix, and clears both away afterwards. A
 * global gtest environment takes a lock on the build's wine folder and starts Xvfb before the
 * first test. The first session() call for a width then brings that width's template up to date,
 * copies it to the prefix and starts a wineserver and a holding client there. Failures on the way
 * are kept as text in the session instead of being thrown at the test. run_wine() goes through
 * session(), so it too may trigger that work. The width is one global switch shared by all
 * callers.
 */
#include "tests/rig/wine_session.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace rig {
namespace {

namespace fs = std::filesystem;

// What the template prefix holds besides wineboot's own: message boxes that
// close at once under Xvfb (no window manager hand-off), no crash dialog,
// and the recording URL handler for both web protocols. A change here makes
// a new template.
const char kTemplateRegistry[] =
    "REGEDIT4\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"
    "\"Managed\"=\"N\"\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\r\n"
    "\"ShowCrashDialog\"=dword:00000000\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug]\r\n"
    "\"Debugger\"=-\r\n"
    "\"Auto\"=\"1\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Classes\\http\\shell\\open\\command]\r\n"
    "@=\"\\\"C:\\\\rig\\\\url_handler.exe\\\" \\\"%1\\\"\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Classes\\https\\shell\\open\\command]\r\n"
    "@=\"\\\"C:\\\\rig\\\\url_handler.exe\\\" \\\"%1\\\"\"\r\n";

// Part of the stamp: changing this text has the templates made anew even when the registry text
// stays the same, as is needed when the steps in ensure_template change.
const char kTemplateRecipe[] = "corvanel rig template 1";

// Debian's loader of 64-bit prefixes; it hands 32-bit programs to the 32-bit
// loader.
const char kWine64[] = "/usr/lib/wine/wine64";

fs::path wine_folder() { return fs::path(CORVANEL_BINARY_DIR) / "wine"; }

// Arrays indexed by win64 hold the 32-bit entry at 0 and the 64-bit one at 1.
class Environment : public ::testing::Environment {
   public:
    // The display; each prefix is laid out when a test first uses it, so a
    // binary that needs only one makes only that one.
    void SetUp() override {
        // The message is kept because ensure_prefix repeats it for each width that a test asks
        // for; display_ stays empty and marks the failed start.
        try {
            start();
        } catch (const std::exception& error) {
            failure_ = error.what();
            ADD_FAILURE() << "the Wine rig could not start: " << error.what();
        }
    }

    void TearDown() override {
        // Order matters: the holding clients end first, then the servers, and Xvfb only after the
        // other descendants have had their time to go. The prefixes are removed once nothing
        // should be writing to them, and the lock is given up last, so that another run cannot
        // enter the folder during the removal.
        for (int win64 = 0; win64 < 2; ++win64) {
            if (hold_[win64] > 0) end_host(hold_[win64]);
            if (server_up_[win64]) {
                run_host(wine_command({"wineserver", "-k"}, prefix_state(win64).prefix, win64),
                         30000);
            }
        }
        wait_for_descendants({xvfb_}, 15000);
        // After a failed test the prefixes stay for inspection; the next run that uses the same
        // width deletes its prefix in lay_out_prefix.
        bool keep = std::getenv("CORVANEL_KEEP_PREFIX") != nullptr ||
                    ::testing::UnitTest::GetInstance()->failed_test_count() > 0;
        std::error_code ignored;
        for (int win64 = 0; win64 < 2; ++win64) {
            const fs::path& prefix = prefix_state(win64).prefix;
            if (!keep && !prefix.empty()) fs::remove_all(prefix, ignored);
        }
        if (xvfb_ > 0) end_host(xvfb_);
        if (lock_ >= 0) close(lock_);
    }

    // The state of the prefix in use.
    static WineSession& state() { return prefix_state(active64()); }
    // Statics inside functions are made on first use, so these accessors also work while other
    // globals are still being initialized, which is when make_environment runs.
    static WineSession& prefix_state(bool win64) {
        static WineSession sessions[2];
        return sessions[win64 ? 1 : 0];
    }
    static bool& active64() {
        static bool on = false;
        return on;
    }
    static Environment*& instance() {
        static Environment* environment = nullptr;
        return environment;
    }

    // The prefix of that width, laid out on its first use.
    void ensure_prefix(bool win64) {
        WineSession& wine = prefix_state(win64);
        // Both outcomes are final for the run: a width that failed is not tried again, so later
        // tests get the same message at once instead of waiting for wineboot again.
        if (wine.ready || !wine.failure.empty()) return;
        try {
            // Thrown before the prefix path is set, so that TearDown has no prefix to remove when,
            // for example, another run holds the lock and is using that folder.
            if (display_.empty()) throw std::runtime_error(failure_);
            wine.display = display_;
            wine.prefix = wine_folder() / (win64 ? "prefix64" : "prefix");
            wine.environment = wine_environment(wine.prefix, win64);
            wine.loader = win64 ? kWine64 : "wine";
            ensure_template(win64);
            lay_out_prefix(win64);
            wine.ready = true;
        } catch (const std::exception& error) {
            wine.failure = error.what();
        }
    }

   private:
    // The folder must exist before the lock file can be made in it, and the lock must be held
    // before Xvfb's log or a prefix is touched, since their names are the same in every run.
    void start() {
        become_subreaper();
        fs::create_directories(wine_folder());
        take_lock();
        start_display();
    }

    void take_lock() {
        fs::path path = wine_folder() / "rig.lock";
        // LOCK_NB makes a second run fail at once instead of waiting. O_CLOEXEC keeps the
        // descriptor out of the programs started later, which would otherwise hold the lock beyond
        // this process. The kernel frees the lock when the process ends, however it ends.
        lock_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (lock_ < 0 || flock(lock_, LOCK_EX | LOCK_NB) != 0) {
            throw std::runtime_error("another run of the Wine tests holds " + path.string());
        }
    }

    // Xvfb picks a free display number itself and writes it to fd 3.
    void start_display() {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
        HostCommand command;
        command.argv = {"Xvfb",     "-displayfd", "3", "-nolisten",   "tcp",
                        "-noreset", "-screen",    "0", "1280x1024x24"};
        command.environment = host_environment();
        command.output = wine_folder() / "xvfb.log";
        command.pass_fd = fds[1];
        command.end_with_rig = true;
        xvfb_ = start_host(command);
        // With our copy of the write end closed, read returns 0 if Xvfb ends early, and the loop
        // stops without waiting for the time-out.
        close(fds[1]);
        std::string number;
        pollfd ready = {fds[0], POLLIN, 0};
        // The number may come in pieces, so only the line feed shows that it is complete: "12\n"
        // becomes ":12". The 15 seconds apply to each wait, not to the whole loop.
        while (number.find('\n') == std::string::npos && poll(&ready, 1, 15000) > 0) {
            char buffer[16];
            ssize_t got = read(fds[0], buffer, sizeof buffer);
            if (got <= 0) break;
            number.append(buffer, got);
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            throw std::runtime_error("Xvfb gave no display number (see " + command.output.string() +
                                     ")");
        }
        display_ = ":" + number.substr(0, number.find('\n'));
    }

    std::map<std::string, std::string> wine_environment(const fs::path& prefix,
                                                        bool win64 = false) const {
        std::map<std::string, std::string> environment;
        for (const auto& [name, value] : host_environment()) {
            // rfind(text, 0) == 0 means "starts with". The caller's own settings are dropped so
            // that they cannot change a test; an inherited LC_ALL, for one, would override the
            // LANG set below.
            bool ours = name.rfind("WINE", 0) == 0 || name.rfind("LC_", 0) == 0 ||
                        name.rfind("STANDIN_", 0) == 0 || name.rfind("BRIDGE_", 0) == 0 ||
                        name == "URL_RECORD" || name == "DISPLAY" || name == "LANG";
            if (!ours) environment[name] = value;
        }
        environment["WINEPREFIX"] = prefix.string();
        environment["WINEARCH"] = win64 ? "win64" : "win32";
        environment["WINEDEBUG"] = "-all";
        // No Mono or Gecko installer dialogs while the prefix is made.
        environment["WINEDLLOVERRIDES"] = "mscoree,mshtml=";
        environment["DISPLAY"] = display_;
        // The locale decides the ANSI code page: 1252 for this one.
        environment["LANG"] = "C.UTF-8";
        return environment;
    }

    HostCommand wine_command(std::vector<std::string> argv, const fs::path& prefix,
                             bool win64 = false) const {
        HostCommand command;
        // Only the bare name "wine" is exchanged; "wineserver" is run under its own name for both
        // widths.
        if (win64 && argv[0] == "wine") argv[0] = kWine64;
        command.argv = std::move(argv);
        command.environment = wine_environment(prefix, win64);
        command.output = wine_folder() / "wine.log";
        return command;
    }

    // The Wine version, the recipe and the registry text together, so a change in any of them
    // outdates a template. The old output is removed first, lest a failed call pass off an earlier
    // version as the current one.
    std::string template_stamp() const {
        HostCommand version = wine_command({"wine", "--version"}, wine_folder() / "template");
        version.output = wine_folder() / "wine-version.txt";
        fs::remove(version.output);
        run_host(version, 30000);
        return read_file(version.output) + kTemplateRecipe + "\n" + kTemplateRegistry;
    }

    // The template is made once per build folder and Wine version; every run
    // starts from a fresh copy of it.
    void ensure_template(bool win64 = false) {
        const std::string name = win64 ? "template64" : "template";
        fs::path done = wine_folder() / name;
        fs::path stamp = wine_folder() / (name + ".stamp");
        std::string wanted = template_stamp();
        if (fs::exists(done) && fs::exists(stamp) && read_file(stamp) == wanted) return;

        // Built under another name and renamed when complete, with the stamp written last. A run
        // interrupted at any point leaves no matching stamp beside a half-made template, so the
        // next run starts over. The old folder has to go first, as a rename onto a filled folder
        // fails.
        fs::path fresh = wine_folder() / (name + ".new");
        fs::remove_all(fresh);
        fs::remove_all(done);
        fs::remove(stamp);
        auto booted = run_host(wine_command({"wine", "wineboot", "--init"}, fresh, win64), 300000);
        if (booted.timed_out || booted.status != 0) {
            throw std::runtime_error("wineboot failed (see " +
                                     (wine_folder() / "wine.log").string() + ")");
        }
        std::ofstream(fresh / "drive_c" / "rig-template.reg", std::ios::binary)
            << kTemplateRegistry;
        run_host(wine_command({"wine", "regedit", "/S", "C:\\rig-template.reg"}, fresh, win64),
                 60000);
        // The server writes the registry to disk when it ends.
        run_host(wine_command({"wineserver", "-w"}, fresh, win64), 60000);
        fs::remove(fresh / "drive_c" / "rig-template.reg");
        // The result of regedit is not looked at above; this one setting, read back from the saved
        // file, stands for the import.
        if (read_file(fresh / "user.reg").find("\"Managed\"=\"N\"") == std::string::npos) {
            throw std::runtime_error("the template's registry settings did not take");
        }
        fs::rename(fresh, done);
        std::ofstream(stamp, std::ios::binary) << wanted;
    }

    void lay_out_prefix(bool win64) {
        fs::path prefix = prefix_state(win64).prefix;
        if (fs::exists(prefix)) {
            // What an interrupted run may have left running in it.
            run_host(wine_command({"wineserver", "-k"}, prefix, win64), 30000);
            fs::remove_all(prefix);
        }
        HostCommand copy;
        // cp -a copies symbolic links as links. A prefix's dosdevices folder holds links for its
        // drives, and following one that leads to / would copy the whole file system. The target
        // must not exist by now, or cp would put the template inside it.
        copy.argv = {"cp", "-a", (wine_folder() / (win64 ? "template64" : "template")).string(),
                     prefix.string()};
        copy.environment = host_environment();
        if (run_host(copy, 120000).status != 0)
            throw std::runtime_error("cannot copy the template");

        // Persistent while the run lasts (the hold below is a client all
        // along), and gone half a minute after its last client should the
        // rig itself be killed.
        HostResult server = run_host(wine_command({"wineserver", "-p30"}, prefix, win64), 30000);
        if (server.status != 0) throw std::runtime_error("wineserver -p failed");
        // Set as soon as the server is up, so that TearDown stops it even if a later step here
        // throws.
        server_up_[win64] = true;

        fs::path programs = prefix / "drive_c" / "rig";
        fs::create_directories(programs / "runs");
        fs::create_directories(prefix / "drive_c" / "tests");
        for (const char* name : {"driver", "url_handler"}) {
            fs::copy_file(fs::path(CORVANEL_BINARY_DIR) / "win" / (std::string(name) + ".exe"),
                          programs / (std::string(name) + ".exe"));
        }
        // Comes after the copying, since it runs the driver.exe placed in the prefix just above.
        HostCommand hold = wine_command({"wine", "C:\\rig\\driver.exe", "--hold"}, prefix, win64);
        hold.end_with_rig = true;
        hold_[win64] = start_host(hold);
    }

    std::string display_;  // ":N" once Xvfb is up
    std::string failure_ = "the display is not up";
    int lock_ = -1;
    pid_t xvfb_ = -1;
    pid_t hold_[2] = {-1, -1};
    bool server_up_[2] = {false, false};
};

// The pointer is set before gtest gets the object, and gtest then owns and deletes it; nothing
// here may delete it.
Environment* make_environment() {
    Environment::instance() = new Environment;
    return Environment::instance();
}

::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(make_environment());

}  // namespace

// Returns the session even when its layout failed, so the caller has to look at ready and failure.
// The reference stays valid for the whole run, also after the width is switched.
const WineSession& session() {
    Environment::instance()->ensure_prefix(Environment::active64());
    return Environment::state();
}

// Only flips the switch; the prefix is laid out by the next session() call. The choice outlasts
// the test that made it until it is set back.
void use_64bit_prefix(bool on) { Environment::active64() = on; }

// Expects a session that is ready. The extra variables are applied last and so replace those of
// the same name, and the program starts in drive_c.
HostResult run_wine(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& extra,
                    const std::filesystem::path& output, int timeout_ms) {
    HostCommand command;
    command.argv = {session().loader};
    command.argv.insert(command.argv.end(), args.begin(), args.end());
    command.environment = session().environment;
    for (const auto& [name, value] : extra) command.environment[name] = value;
    command.folder = session().prefix / "drive_c";
    command.output = output;
    return run_host(command, timeout_ms);
}

}  // namespace rig
