// What reaches an installer package from outside: every runtime-folder
// entry Windows would take as another place, a link or a device refused
// before anything is written; settings stored as plain text in the
// package's formatted columns; names msibuild's SQL cannot quote.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <sstream>

#include "packer/msi/msi_test_support.h"

namespace packer {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace packer::testing;

// One way to spoil a runtime folder: `lay_out` adds the offending entry, and `message` is the text
// the refusal is checked for.
struct RefusedEntry {
    const char* what;
    std::function<void(const fs::path& runtime)> lay_out;
    const char* message;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the description in place
// of the struct's raw bytes.
void PrintTo(const RefusedEntry& entry, std::ostream* out) { *out << entry.what; }

// Adds the parameter to the Msi fixture, so the table-driven test has the same helpers as the
// plain TEST_F tests below.
class MsiRefusedEntry : public Msi, public ::testing::WithParamInterface<RefusedEntry> {};

TEST_P(MsiRefusedEntry, IsOneLineStatusTwoAndNothingWritten) {
    // The entry must be in place before the run that is expected to refuse it.
    GetParam().lay_out(path("runtime"));
    expect_refused({}, GetParam().message);
}

// The closure captures `name` by value, because it runs in the test body, long after the table's
// temporary strings are gone.
std::function<void(const fs::path&)> file(const std::string& name) {
    return [name](const fs::path& runtime) { write_text(runtime / name, "x"); };
}

std::function<void(const fs::path&)> link(const std::string& name, const fs::path& target) {
    // create_symlink does not require the target to exist, which the dangling case relies on. A
    // relative target is stored as given and resolves from the link's own folder, so "javaw.exe"
    // in bin means bin/javaw.exe.
    return [name, target](const fs::path& runtime) { fs::create_symlink(target, runtime / name); };
}

// The names are ones a POSIX file system accepts and Windows does not: there a backslash is an
// ordinary character, so the first case is one oddly named file inside bin. The two cases about
// names equal but for case need a case-sensitive file system, and a runtime that already holds the
// other spelling.
INSTANTIATE_TEST_SUITE_P(
    Cases, MsiRefusedEntry,
    ::testing::Values(
        RefusedEntry{"backslashes that climb out",
                     file("bin/..\\..\\..\\..\\windows\\system32\\evil.dll"),
                     "evil.dll: its name holds \"\\\", which Windows does not allow"},
        RefusedEntry{"a drive colon", file("lib/c:x"), "its name holds \":\""},
        RefusedEntry{"a wildcard", file("lib/a*b"), "its name holds \"*\""},
        RefusedEntry{"a question mark", file("lib/what?"), "its name holds \"?\""},
        RefusedEntry{"quotes and angle brackets", file("lib/a<b>\""), "its name holds \""},
        RefusedEntry{"a bar", file("lib/a|b"), "its name holds \"|\""},
        RefusedEntry{"a control character", file("lib/a\tb"), "its name holds a control character"},
        RefusedEntry{"a trailing dot", file("lib/name."), "ends in a dot or a space"},
        RefusedEntry{"a trailing space", file("lib/name "), "ends in a dot or a space"},
        RefusedEntry{"the console device", file("lib/CON"), "lib/CON: its name is a device name"},
        RefusedEntry{"the null device with an extension", file("bin/nul.dll"),
                     "is a device name"},
        RefusedEntry{"a serial port in lower case", file("lib/com1.txt"), "is a device name"},
        RefusedEntry{"a printer port", file("lib/LPT9"), "is a device name"},
        RefusedEntry{"a device name as a folder",
                     [](const fs::path& runtime) {
                         // Here the folder carries the device name and the file inside has a
                         // harmless one, so the message has to name the folder.
                         fs::create_directories(runtime / "Aux");
                         write_text(runtime / "Aux" / "x", "x");
                     },
                     "Aux: its name is a device name"},
        RefusedEntry{"two files equal but for case", file("bin/jli.dll"),
                     "only in case, and Windows takes them as one name"},
        RefusedEntry{"two folders equal but for case",
                     [](const fs::path& runtime) {
                         // The clash is meant to come from the folder names, so the file inside
                         // gets a name of its own.
                         fs::create_directories(runtime / "lib" / "Security");
                         write_text(runtime / "lib" / "Security" / "other", "x");
                     },
                     "only in case"},
        RefusedEntry{"a dollar wixl reads", file("lib/a$b"), "holds a \"$\""},
        RefusedEntry{"a link to a file outside", link("lib/hostname", "/etc/hostname"),
                     "lib/hostname: is a link"},
        RefusedEntry{"a link to a folder outside", link("lib/etc", "/etc"), "lib/etc: is a link"},
        RefusedEntry{"a link inside the folder", link("bin/java.exe", "javaw.exe"),
                     "bin/java.exe: is a link"},
        RefusedEntry{"a dangling link", link("lib/gone", "nowhere"), "lib/gone: is a link"},
        RefusedEntry{"a pipe",
                     [](const fs::path& runtime) {
                         // ASSERT_EQ may be used here because the lambda returns void; on failure
                         // it leaves the lambda, not the test.
                         ASSERT_EQ(mkfifo((runtime / "lib" / "pipe").c_str(), 0600), 0);
                     },
                     "lib/pipe: is not a regular file or folder"},
        RefusedEntry{"a file too large for the package (sparse, 3 GB)",
                     [](const fs::path& runtime) {
                         // resize_file needs an existing file, so the comma expression first
                         // writes an empty one and then yields its path. The size 3 << 30 is
                         // 3221225472, the number in the expected message, and it needs the `ull`
                         // because it does not fit a 32-bit int. On a file system with sparse
                         // files the growth takes almost no disk space.
                         std::filesystem::resize_file(
                             (write_text(runtime / "lib" / "huge", ""), runtime / "lib" / "huge"),
                             3ull << 30);
                     },
                     "lib/huge: is 3221225472 bytes long; a package holds files of at most"},
        RefusedEntry{"the private copies' folder", file("corvanel-tmp"),
                     "is the folder where the launcher makes its private copies"}),
    [](const ::testing::TestParamInfo<RefusedEntry>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names and wants them
        // unique. "a drive colon" becomes "a_drive_colon"; two descriptions that differ in
        // punctuation alone would collide.
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// The launcher's own name and its runtime_dir are names on Windows too.
TEST_F(Msi, LauncherNameAndRuntimeFolderPartsFollowTheNameRule) {
    // `launcher` is the text of the launcher's own settings, and `what` labels a failure, since
    // the cases share one test body.
    struct Case {
        const char* what;
        std::string launcher;
        const char* message;
    };
    const Case cases[] = {
        {"a device name", with(kLauncherKeys, "out", "\"con.exe\""), "con.exe: its name is a device"},
        {"a colon", with(kLauncherKeys, "out", "\"de:mo.exe\""), "its name holds \":\""},
        {"a trailing dot", with(kLauncherKeys, "out", "\"demo.\""), "ends in a dot"},
    };
    for (const Case& c : cases) {
        write_config(kMsiKeys, c.launcher + "\n");
        // Taken after the config is written, so a difference found later comes from the run
        // itself.
        const std::set<std::string> before = listing();
        RunResult result = msi();
        EXPECT_EQ(result.status, 2) << c.what;
        EXPECT_THAT(result.err, HasSubstr(c.message)) << c.what;
        EXPECT_EQ(listing(), before) << c.what;
    }
    // A runtime_dir part the launcher would read as a device: found in a
    // launcher packed earlier.
    ASSERT_EQ(corvanel({"wrap", "--jar", "app.jar", "--out", "old.exe", "--set",
                        "runtime_dir=jre\\NUL"},
                       dir_)
                  .status,
              0);
    // Packing above had to succeed with the bad folder part, so the refusal is shown to come from
    // the packaging step, which reads the part back out of the finished launcher.
    write_config(with(kMsiKeys, "exe", "\"old.exe\""), kNoJar);
    RunResult result = msi();
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr("and its part \"NUL\" is a device name"));
    EXPECT_FALSE(fs::exists(path("old.msi")));
}

// msibuild's SQL cannot quote a "'": the private copies' rows, which name
// the launcher and the runtime's libraries, reach the package another way.
TEST_F(Msi, NamesWithAQuoteArePackagedAndNamedInTheRemoveFileRows) {
    // One quote sits in a runtime library's name and another in the launcher's name, so both kinds
    // of RemoveFile row are covered.
    write_text(path("runtime/bin/it's.dll"), "MZ library");
    write_config(kMsiKeys, with(kLauncherKeys, "out", "\"O'Brien's app.exe\""));
    RunResult built = msi({"app.toml", "--out", "demo.msi"});
    ASSERT_EQ(built.status, 0) << built.err;
    const std::string rows = table("demo.msi", "RemoveFile");
    // Table rows are tab-separated, and the match covers the file name, the directory property and
    // the install mode. Mode 2 removes the file when its component is uninstalled.
    EXPECT_THAT(rows, HasSubstr("\tO'Brien's app.exe\tPrivateCopies\t2\n"));
    EXPECT_THAT(rows, HasSubstr("\tit's.dll\tPrivateCopies\t2\n"));
    // Named rows only: no wildcard takes whatever else is in the folder.
    EXPECT_THAT(rows, Not(HasSubstr("*")));
    // The tabs on both sides show that the quoted name fills its column alone, with no short name
    // and bar before it.
    EXPECT_THAT(table("demo.msi", "File"), HasSubstr("\tit's.dll\t"));
}

TEST_F(Msi, SettingsReachTheFormattedColumnsAsPlainText) {
    // Each text but the last means something to Windows Installer or comes close to it. In
    // formatted text, square brackets name properties, files or environment variables and braces
    // group; in a registry value, a leading "#" marks a number, "#x" binary data, "#%" an
    // expandable string, and "##" a literal "#".
    const std::string texts[] = {
        "[WindowsFolder]", "#42",         "##x",  "#%PATH%",     "#x1F", "[%PATH]",
        "[!LauncherFile]", "[#File1]",    "{x}",  "{[ProductName]}", "[~]",  "a]b[c",
        "[\\[]",           "100% [sure]", "plain",
    };
    for (const std::string& text : texts) {
        // The shell reads a '%' in a command's arguments: none are given there.
        const bool in_arguments = text.find('%') == std::string::npos;
        // The settings are quoted with single quotes, which in TOML take a backslash literally, so
        // "[\[]" arrives unchanged. A text holding a single quote could not be added to the list
        // without changing this.
        const std::string verbs = "verbs = [{ verb = \"open\", label = '" + text +
                                  "' }, { verb = \"print\", label = '" + text + "'" +
                                  (in_arguments ? ", arguments = '" + text + "'" : "") + " }]";
        // The same text goes into the manufacturer, the descriptions, the content type, the labels
        // and, where allowed, the arguments, so one build covers these columns for one text.
        write_config(
            with(with(with(kMsiKeys, "manufacturer", "'Acme " + text + "'"), "associations",
                      "[{ extension = \"demo\", description = '" + text + "', content_type = '" +
                          text + "', " + verbs + " }]"),
                 "install_folder", "\"Demo\"") +
            "[[msi.protocols]]\nscheme = \"demo-link\"\ndescription = '" + text + "'\n");
        RunResult built = msi({"app.toml", "--out", "demo.msi"});
        ASSERT_EQ(built.status, 0) << text << ": " << built.err;
        const std::string registry = table("demo.msi", "Registry");
        // The stored value may be escaped, so it is not compared directly: it is first resolved as
        // the installer would, and the result must be the text from the settings.
        EXPECT_EQ(formatted(registry_value(registry, "DemoApp.demo", ""), true), text);
        EXPECT_EQ(formatted(registry_value(registry, ".demo", "Content Type"), true), text);
        EXPECT_EQ(formatted(registry_value(registry, "demo-link", ""), true), text);
        EXPECT_EQ(formatted(registry_value(registry, "DemoApp.demo\\shell\\open", ""), true), text);
        EXPECT_EQ(formatted(registry_value(registry, "DemoApp.demo\\shell\\print", ""), true),
                  text);
        if (in_arguments) {
            // Only the arguments in the middle come from the settings. The launcher reference and
            // the quoted "%1" around them are the package's own and must keep their meaning.
            EXPECT_EQ(formatted(registry_value(registry, "DemoApp.demo\\shell\\print\\command", ""),
                                true),
                      "\"<#LauncherFile>\" " + text + " \"%1\"");
        }
        const std::string key = "Software\\Acme " + text + "\\Demo App";
        // Stays in place when no InstallFolder row exists, so the failure message tells a missing
        // row from a wrong key.
        std::string stored_key = "<no row>";
        // The key is the third column: it starts after the second tab and ends at the tab before
        // InstallFolder. In "Reg1", "2", "Software\X", "InstallFolder", the second tab is at 6 and
        // the last at 17, so the key starts at 7 and is 17 - 6 - 1 = 10 characters long.
        std::istringstream lines(registry);
        for (std::string line; std::getline(lines, line);)
            if (line.find("\tInstallFolder\t") != std::string::npos)
                stored_key = line.substr(line.find('\t', line.find('\t') + 1) + 1,
                                         line.find("\tInstallFolder") -
                                             line.find('\t', line.find('\t') + 1) - 1);
        // This is the Key column, where a leading "#" has no special meaning, hence `false` where
        // the value checks pass `true`.
        EXPECT_EQ(formatted(stored_key, false), key) << text;
    }
}

// A runtime folder that is not a Windows runtime of the width the launcher
// asks for is refused before anything is written, in one line naming it.
TEST_F(Msi, ARuntimeForAnotherSystemOrWidthIsRefused) {
    struct Case {
        const char* what;
        std::string release;  // empty: none
        Bytes program;        // as bin/javaw.exe and bin/java.exe
        const char* bits;     // the launcher's runtime_bits; null: none
        const char* message;  // null: the package is built
    };
    // The third row pairs a Windows release file with an ELF program, so the release text alone
    // cannot satisfy the check. The last two rows share one runtime and differ in runtime_bits,
    // which shows that the width decides; the last is the one that must build.
    const Case cases[] = {
        {"a linux runtime", release_of("Linux", "amd64"), elf_program(), nullptr,
         "runtime: its release says OS_NAME=\"Linux\": a runtime for another system"},
        {"a macos runtime", release_of("Darwin", "aarch64"), macho_program(), nullptr,
         "runtime: its release says OS_NAME=\"Darwin\""},
        {"a linux javaw.exe", release_of("Windows", "amd64"), elf_program(), nullptr,
         "runtime: bin/javaw.exe is an ELF program (linux), not a windows one"},
        {"no release", "", pe_program(kMachineX86), nullptr, "runtime: has no release file"},
        {"an arm64 runtime", release_of("Windows", "aarch64"), pe_program(kMachineArm64),
         nullptr, "runtime: its release says OS_ARCH=\"aarch64\": neither"},
        {"a 64-bit runtime for a 32-bit launcher", release_of("Windows", "amd64"),
         pe_program(kMachineAmd64), "32",
         "runtime: its release says OS_ARCH=\"amd64\": a 64-bit runtime, but runtime_bits is 32"},
        {"a 64-bit runtime for a 64-bit launcher", release_of("Windows", "amd64"),
         pe_program(kMachineAmd64), "64", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder and the launcher are rebuilt for each case, so nothing from an earlier row
        // can affect the result.
        fs::remove_all(path("runtime"));
        write_runtime(path("runtime"), c.release, c.program);
        fs::remove(path("packed.exe"));
        std::vector<std::string> wrap = {"wrap", "--jar", "app.jar", "--out", "packed.exe",
                                         "--set", "runtime_dir=jre"};
        if (c.bits) wrap.insert(wrap.end(), {"--set", std::string("runtime_bits=") + c.bits});
        ASSERT_EQ(corvanel(wrap, dir_).status, 0);
        write_config(with(kMsiKeys, "exe", "\"packed.exe\""), kNoJar);
        // Includes the launcher and config just written, so the comparison below sees what the
        // refused run leaves behind.
        const std::set<std::string> before = listing();
        RunResult result = msi({"app.toml", "--out", "demo.msi"});
        if (!c.message) {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_TRUE(fs::is_regular_file(path("demo.msi")));
            // A built package changes the listing, so the refusal checks do not apply.
            continue;
        }
        EXPECT_EQ(result.status, 2);
        EXPECT_THAT(result.err, HasSubstr(c.message));
        // One newline in the error output means the refusal is a single line.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(listing(), before);
    }
}

}  // namespace
}  // namespace packer
