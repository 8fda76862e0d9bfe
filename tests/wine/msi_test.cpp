// Packages of `corvanel msi` installed by Wine's msiexec into the rig's
// prefix: the files, keys, shortcut and file type they leave, the installed
// launcher starting its bundled runtime (directly, through the shortcut and
// through a document), upgrades and downgrades, and an uninstall that leaves
// nothing behind. Wine's menu builder is off for every msiexec, so nothing
// is written outside the prefix.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/rig/host_process.h"
#include "tests/rig/rig.h"
#include "tests/rig/wine_session.h"

namespace rig {
namespace {

using ::testing::HasSubstr;

constexpr char kUninstallKey[] = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// Wine's msiexec resolves ProgramMenuFolder to the user's Start menu even
// for a per-machine package (Windows takes the all-users one).
constexpr char kStartMenu[] = "AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
constexpr char kStart[] = "C:\\windows\\system32\\start.exe";
// A description an installer would format if it were not escaped: a
// leading "#" makes a number, [WindowsFolder] a folder, braces a group.
constexpr char kDescription[] = "#42 [WindowsFolder] {x} [%PATH]";
// msiexec's status when a launch condition refuses the install, 1603, as
// the host sees wine's exit status: its low 8 bits.
constexpr int kInstallFailure = 1603 & 0xff;

// The release file of a 32-bit Windows runtime of Java `version`, as the
// stand-in runtime's.
std::string release(const std::string& version) {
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
    // more launcher settings, `verbs` the file type's menu (a TOML list;
    // empty: none) and `msi_keys` more [msi] settings after it.
    fs::path package(const std::string& version, const std::string& keys = {},
                     const std::string& verbs = {}, const std::string& msi_keys = {}) {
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

TEST_F(MsiWineTest, InstallLeavesFilesKeysShortcutAndFileTypeThatStartTheBundledRuntime) {
    const fs::path package = this->package("1.0.0");
    ASSERT_EQ(install(package), 0) << read_file(output());

    const fs::path installed = host_path(program_folder());
    EXPECT_EQ(read_file(installed / "demo.exe"), read_file(folder() / "demo.exe"));
    EXPECT_EQ(read_file(installed / "jre" / "bin" / "javaw.exe"),
              read_file(folder() / "runtime" / "bin" / "javaw.exe"));
    EXPECT_EQ(uninstall_entries().size(), 1u);
    EXPECT_EQ(display_version(), "1.0.0");
    EXPECT_THAT(registry("HKLM\\Software\\Corvanel Tests\\" + name_),
                HasSubstr("InstallFolder    REG_SZ    " + program_folder() + "\\"));
    EXPECT_THAT(registry("HKLM\\Software\\Classes\\." + extension()), HasSubstr("REG_SZ"));
    // The description is stored as written, not formatted by the installer.
    std::string prog_id;
    for (const char c : name_)
        if (std::isalnum(static_cast<unsigned char>(c))) prog_id += c;
    EXPECT_THAT(registry("HKLM\\Software\\Classes\\" + prog_id + "." + extension()),
                HasSubstr("REG_SZ    " + std::string(kDescription) + "\r\n"));
    EXPECT_TRUE(fs::is_regular_file(shortcut())) << shortcut();

    const std::string exe = program_folder() + "\\demo.exe";
    const std::string javaw = program_folder() + "\\jre\\bin\\javaw.exe";
    const std::string child = "\"" + javaw + "\" -jar \"" + exe + "\"";
    struct Way {
        const char* what;
        std::string application;
        std::string command_line;
        std::string expected;
    };
    write_file(folder() / ("letter." + extension()), "a document");
    const std::string document = win("letter." + extension());
    const Way ways[] = {
        {"the launcher itself", exe, "\"" + exe + "\" a", child + " a"},
        {"the shortcut", kStart, "start /wait \"" + windows_path(shortcut()) + "\"", child},
        {"a document", kStart, "start /wait " + document, child + " \"" + document + "\""},
    };
    size_t count = 0;
    for (const Way& way : ways) {
        RuntimeStart start = started(way.application, way.command_line, ++count);
        EXPECT_EQ(start.module, javaw) << way.what;
        EXPECT_EQ(start.command_line, way.expected) << way.what;
    }
}

TEST_F(MsiWineTest, UpgradeAndRebuildReplaceTheInstalledVersionAndADowngradeIsRefused) {
    const fs::path first = package("1.0.0");
    const fs::path second = package("1.1.0");
    ASSERT_EQ(install(first), 0);
    ASSERT_EQ(install(second), 0) << read_file(output());
    EXPECT_EQ(uninstall_entries().size(), 1u);
    EXPECT_EQ(display_version(), "1.1.0");

    EXPECT_EQ(install(first), kInstallFailure);
    EXPECT_EQ(uninstall_entries().size(), 1u);
    EXPECT_EQ(display_version(), "1.1.0");

    // The same version again, with other contents: it replaces the installed one.
    write_file(folder() / "runtime" / "release", release("17.0.2"));
    const fs::path rebuilt = package("1.1.0");
    ASSERT_EQ(install(rebuilt), 0) << read_file(output());
    EXPECT_EQ(uninstall_entries().size(), 1u);
    EXPECT_EQ(read_file(host_path(program_folder() + "\\jre\\release")), release("17.0.2"));
}

TEST_F(MsiWineTest, LinksAndDocumentsOfAnInstalledPackageStartTheLauncherWithThemAsOneArgument) {
    const std::string protocol =
        "[[msi.protocols]]\nscheme = \"" + scheme() + "\"\ndescription = '" + kDescription + "'\n";
    const fs::path package = this->package(
        "1.0.0", {}, "[{ verb = \"print\", label = \"&Print\", arguments = \"--print\" }]",
        protocol);
    ASSERT_EQ(install(package), 0) << read_file(output());

    const std::string exe = program_folder() + "\\demo.exe";
    const std::string key = "HKEY_LOCAL_MACHINE\\Software\\Classes\\" + scheme();
    const std::string links = registry(key);
    EXPECT_THAT(links, HasSubstr(key + "\r\n    (Default)    REG_SZ    " + kDescription + "\r\n"));
    EXPECT_THAT(links, HasSubstr("    URL Protocol    REG_SZ    \r\n"));
    EXPECT_THAT(links,
                HasSubstr(key + "\\DefaultIcon\r\n    (Default)    REG_SZ    " + exe + ",0\r\n"));
    EXPECT_THAT(links, HasSubstr(key + "\\shell\\open\\command\r\n    (Default)    REG_SZ    \"" +
                                 exe + "\" \"%1\"\r\n"));
    std::string prog_id;
    for (const char c : name_)
        if (std::isalnum(static_cast<unsigned char>(c))) prog_id += c;
    const std::string print =
        "HKEY_LOCAL_MACHINE\\Software\\Classes\\" + prog_id + "." + extension() + "\\shell\\print";
    const std::string verbs = registry(print);
    EXPECT_THAT(verbs, HasSubstr(print + "\r\n    (Default)    REG_SZ    &Print\r\n"));
    EXPECT_THAT(verbs, HasSubstr(print + "\\command\r\n    (Default)    REG_SZ    \"" + exe +
                                 "\" --print \"%1\"\r\n"));

    // What the shell opens, through the registered commands.
    const std::string child =
        "\"" + program_folder() + "\\jre\\bin\\javaw.exe\" -jar \"" + exe + "\"";
    write_file(folder() / ("my letter." + extension()), "a document");
    const std::string document = win("my letter." + extension());
    const std::string link = scheme() + "://open?id=7";
    struct Way {
        const char* what;
        std::string command_line;
        std::string expected;
    };
    const Way ways[] = {
        {"a link", "start /wait " + link, child + " \"" + link + "\""},
        {"a document", "start /wait \"" + document + "\"", child + " \"" + document + "\""},
    };
    size_t count = 0;
    for (const Way& way : ways) {
        RuntimeStart start = started(kStart, way.command_line, ++count);
        EXPECT_EQ(start.command_line, way.expected) << way.what;
    }

    ASSERT_EQ(uninstall(package), 0) << read_file(output());
    EXPECT_EQ(registry(key), "");
}

struct UninstallCase {
    const char* what;
    bool changed_folder;  // installed with INSTALLDIR, then upgraded without it
};

class MsiUninstall : public MsiWineTest, public ::testing::WithParamInterface<UninstallCase> {};

TEST_P(MsiUninstall, LeavesNoFileFolderOrKeyAfterAPrivateCopyLaunch) {
    const std::string keys = "private_runtime_copy = true\n";
    const fs::path first = package("1.0.0", keys);
    const std::string folder_name =
        GetParam().changed_folder ? win("Chosen Folder") : program_folder();
    std::vector<std::string> properties;
    if (GetParam().changed_folder) properties.push_back("INSTALLDIR=" + folder_name);
    ASSERT_EQ(install(first, properties), 0) << read_file(output());
    // The upgrade finds the folder of the first install by itself.
    const fs::path second = package("1.1.0", keys);
    ASSERT_EQ(install(second), 0);
    const fs::path installed = host_path(folder_name);
    ASSERT_TRUE(fs::is_regular_file(installed / "demo.exe"));

    const std::string exe = folder_name + "\\demo.exe";
    RuntimeStart start = started(exe, "\"" + exe + "\"", 1);
    EXPECT_EQ(start.module, folder_name + "\\jre\\corvanel-tmp\\demo.exe");
    EXPECT_TRUE(fs::is_regular_file(installed / "jre" / "corvanel-tmp" / "demo.exe"));

    ASSERT_EQ(uninstall(second), 0) << read_file(output());
    EXPECT_FALSE(fs::exists(installed)) << installed;
    EXPECT_FALSE(fs::exists(host_path(program_folder())));
    EXPECT_FALSE(fs::exists(shortcut()));
    EXPECT_TRUE(uninstall_entries().empty());
    EXPECT_EQ(registry("HKLM\\Software\\Corvanel Tests\\" + name_), "");
    EXPECT_EQ(registry("HKLM\\Software\\Classes\\." + extension()), "");
}

INSTANTIATE_TEST_SUITE_P(Folders, MsiUninstall,
                         ::testing::Values(UninstallCase{"DefaultFolder", false},
                                           UninstallCase{"ChangedFolder", true}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace rig
