// What the installer's end-to-end tests share: a package of the test's own
// built from the sample archive with the stand-in runtime, Wine's msiexec
// with its menu builder off (nothing is written outside the prefix), the
// registry read back with reg, and every package installed by a test
// uninstalled when it ends.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/rig/host_process.h"
#include "tests/rig/rig.h"
#include "tests/rig/wine_session.h"

namespace rig {

inline constexpr char kUninstallKey[] =
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// Wine's msiexec resolves ProgramMenuFolder to the user's Start menu even
// for a per-machine package (Windows takes the all-users one).
inline constexpr char kStartMenu[] = "AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
inline constexpr char kStart[] = "C:\\windows\\system32\\start.exe";
// A description an installer would format if it were not escaped: a
// leading "#" makes a number, [WindowsFolder] a folder, braces a group.
inline constexpr char kDescription[] = "#42 [WindowsFolder] {x} [%PATH]";
// msiexec's status when a launch condition refuses the install, 1603, as
// the host sees wine's exit status: its low 8 bits.
inline constexpr int kInstallFailure = 1603 & 0xff;

// The release file of a 32-bit Windows runtime of Java `version`, as the
// stand-in runtime's.
inline std::string release(const std::string& version) {
    return "JAVA_VERSION=\"" + version + "\"\nOS_NAME=\"Windows\"\nOS_ARCH=\"x86\"\n";
}

class MsiWineTest : public WineTest {
   protected:
    void SetUp() override {
        WineTest::SetUp();
        if (HasFatalFailure()) return;
        // A name and upgrade code of the test's own: the prefix is shared.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        name_ = "Corvanel ";
        for (const char c : std::string(info->name()))
            if (std::isalnum(static_cast<unsigned char>(c))) name_ += c;
        install_standin(folder() / "runtime");
        write_file(folder() / "runtime" / "release", release("17.0.1"));
    }
    void TearDown() override {
        for (const fs::path& package : installed_) msiexec({"/x", windows_path(package)});
        WineTest::TearDown();
    }

    // Writes and builds version `version` of the test's package; `keys` are
    // more launcher settings, `msi_keys` more of the [msi] table's, and
    // `verbs` the file type's menu (a TOML list; empty: none).
    fs::path package(const std::string& version, const std::string& keys = {},
                     const std::string& msi_keys = {}, const std::string& verbs = {}) {
        const fs::path config = folder() / ("app-" + version + ".toml");
        write_file(config, "jar = \"" + sample_jar().string() + "\"\nout = \"demo.exe\"\n" +
                               "runtime_dir = \"jre\"\n" + keys + "\n[msi]\nname = \"" + name_ +
                               "\"\nmanufacturer = \"Corvanel Tests\"\nversion = \"" + version +
                               "\"\nupgrade_code = \"" + upgrade_code() + "\"\n" +
                               "runtime_dir = \"runtime\"\n" + "associations = [{ extension = \"" +
                               extension() + "\", description = '" + kDescription + "'" +
                               (verbs.empty() ? "" : ", verbs = " + verbs) + " }]\n" + msi_keys);
        const fs::path out = folder() / ("app-" + version + ".msi");
        HostCommand command;
        command.argv = {(fs::path(CORVANEL_BINARY_DIR) / "bin" / "corvanel").string(), "msi",
                        config.string(), "--out", out.string()};
        command.environment = host_environment();
        command.output = folder() / "packer.txt";
        HostResult built = run_host(command, 60000);
        if (built.status != 0)
            throw std::runtime_error("corvanel msi failed: " + read_file(folder() / "packer.txt"));
        return out;
    }

    fs::path output() const { return folder() / "msiexec.txt"; }

    int msiexec(const std::vector<std::string>& arguments) {
        fs::remove(output());
        std::vector<std::string> args = {"msiexec", "/qn"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        HostResult done = run_wine(
            args, {{"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"}}, output(), 60000);
        EXPECT_FALSE(done.timed_out);
        return done.status;
    }

    int install(const fs::path& package, const std::vector<std::string>& properties = {}) {
        std::vector<std::string> args = {"/i", windows_path(package), "/l*v",
                                         windows_path(package.string() + ".log")};
        args.insert(args.end(), properties.begin(), properties.end());
        const int status = msiexec(args);
        if (status == 0) installed_.push_back(package);
        return status;
    }

    int uninstall(const fs::path& package) {
        const int status = msiexec({"/x", windows_path(package)});
        if (status == 0) installed_.clear();
        return status;
    }

    // `reg query` of a key and its subkeys; empty when the key is not there.
    std::string registry(const std::string& key) {
        // The rig appends to an output file: each query starts a fresh one.
        fs::remove(folder() / "reg.txt");
        HostResult done = run_wine({"reg", "query", key, "/s"}, {}, folder() / "reg.txt", 60000);
        return done.status == 0 ? read_file(folder() / "reg.txt") : std::string();
    }

    // The installed programs' entries that carry the test's name.
    std::vector<std::string> uninstall_entries() {
        const std::string all = registry(kUninstallKey);
        std::set<std::string> entries;
        std::string key;
        std::istringstream lines(all);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind("HKEY_", 0) == 0) key = line;
            if (line.find("DisplayName") != std::string::npos &&
                line.find(name_) != std::string::npos)
                entries.insert(key);
        }
        return {entries.begin(), entries.end()};
    }

    // The DisplayVersion of the one entry with the test's name; empty when
    // there is not exactly one.
    std::string display_version() {
        std::vector<std::string> entries = uninstall_entries();
        if (entries.size() != 1) return "";
        const std::string text = registry(entries[0]);
        const std::string value = "DisplayVersion    REG_SZ    ";
        const std::size_t at = text.find(value);
        if (at == std::string::npos) return "";
        const std::size_t start = at + value.size();
        return text.substr(start, text.find_first_of("\r\n", start) - start);
    }

    std::string upgrade_code() const {
        // A GUID per test, from the test's name.
        std::size_t hash = std::hash<std::string>()(name_);
        char text[40];
        std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012llx",
                      static_cast<unsigned>(hash & 0xffffffff),
                      static_cast<unsigned long long>(hash >> 16));
        return text;
    }
    std::string extension() const {
        return "cv" + std::to_string(std::hash<std::string>()(name_) % 100000);
    }

    // The test's own link scheme: the prefix is shared.
    std::string scheme() const { return "corvanel-" + extension(); }

    std::string program_folder() const { return "C:\\Program Files\\" + name_; }
    // The shortcut in the Start menu of the prefix's user.
    fs::path shortcut() const {
        for (const auto& user : fs::directory_iterator(host_path("C:\\users")))
            if (user.path().filename() != "Public")
                return host_path(windows_path(user.path()) + "\\" + kStartMenu + "\\" + name_ +
                                 ".lnk");
        return {};
    }

    // Runs `command_line` through the driver and gives the runtime start
    // it led to (the `count`th so far).
    RuntimeStart started(const std::string& application, const std::string& command_line,
                         size_t count) {
        Start start;
        start.application = application;
        start.command_line = command_line;
        start.folder = win();
        Report report = run(start);
        EXPECT_TRUE(report.started) << command_line;
        EXPECT_TRUE(report.messages.empty()) << command_line;
        std::vector<RuntimeStart> starts = runtime_starts(count);
        if (starts.size() < count) {
            ADD_FAILURE() << "no runtime start after " << command_line;
            return {};
        }
        EXPECT_TRUE(wait_for_end({starts.back().pid}, 20000));
        return starts.back();
    }

    std::string name_;
    std::vector<fs::path> installed_;
};

}  // namespace rig
