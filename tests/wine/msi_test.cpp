// Packages of `corvanel msi` installed by Wine's msiexec into the rig's
// prefix: the files, keys, shortcut and file type they leave, the installed
// launcher starting its bundled runtime (directly, through the shortcut and
// through a document), upgrades and downgrades, and an uninstall that leaves
// nothing behind. Wine's menu builder is off for every msiexec, so nothing
// is written outside the prefix.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "tests/wine/instance_records.h"
#include "tests/wine/msi_fixture.h"

namespace rig {
namespace {

using ::testing::HasSubstr;

// One install is checked from three sides: the files under Program Files, the registry, and what
// starts when the user runs the launcher, its shortcut or a document. The first two are read
// without running the launcher, so a failure there points at the package and not at the start.
TEST_F(MsiWineTest, InstallLeavesFilesKeysShortcutAndFileTypeThatStartTheBundledRuntime) {
    const fs::path package = this->package("1.0.0");
    // A status of 0 also makes install() remember the package, which is how TearDown uninstalls it
    // even when a later check fails.
    ASSERT_EQ(install(package), 0) << read_file(output());

    const fs::path installed = host_path(program_folder());
    EXPECT_EQ(read_file(installed / "demo.exe"), read_file(folder() / "demo.exe"));
    // The package takes the runtime from the folder "runtime" and installs it as "jre", the
    // launcher's own runtime_dir, so the two paths differ on purpose.
    EXPECT_EQ(read_file(installed / "jre" / "bin" / "javaw.exe"),
              read_file(folder() / "runtime" / "bin" / "javaw.exe"));
    EXPECT_EQ(uninstall_entries().size(), 1u);
    EXPECT_EQ(display_version(), "1.0.0");
    // The stored folder ends in a backslash.
    EXPECT_THAT(registry("HKLM\\Software\\Corvanel Tests\\" + name_),
                HasSubstr("InstallFolder    REG_SZ    " + program_folder() + "\\"));
    EXPECT_THAT(registry("HKLM\\Software\\Classes\\." + extension()), HasSubstr("REG_SZ"));
    // The description is stored as written, not formatted by the installer.
    std::string prog_id;
    // The file type's key uses the product name without its blank: "Corvanel Install..." becomes
    // "CorvanelInstall...", followed by a dot and the extension.
    for (const char c : name_)
        if (std::isalnum(static_cast<unsigned char>(c))) prog_id += c;
    EXPECT_THAT(registry("HKLM\\Software\\Classes\\" + prog_id + "." + extension()),
                HasSubstr("REG_SZ    " + std::string(kDescription) + "\r\n"));
    EXPECT_TRUE(fs::is_regular_file(shortcut())) << shortcut();

    const std::string exe = program_folder() + "\\demo.exe";
    const std::string javaw = program_folder() + "\\jre\\bin\\javaw.exe";
    // The launcher hands its own path to -jar, so the jar is read from inside demo.exe.
    const std::string child = "\"" + javaw + "\" -jar \"" + exe + "\"";
    struct Way {
        const char* what;
        std::string application;
        std::string command_line;
        std::string expected;
    };
    write_file(folder() / ("letter." + extension()), "a document");
    const std::string document = win("letter." + extension());
    // Only the first way passes an argument of its own, "a", which must arrive unchanged after the
    // jar. The shortcut must add nothing, and the document must arrive as its full path in quotes
    // although it is given to start without them.
    const Way ways[] = {
        {"the launcher itself", exe, "\"" + exe + "\" a", child + " a"},
        {"the shortcut", kStart, "start /wait \"" + windows_path(shortcut()) + "\"", child},
        {"a document", kStart, "start /wait " + document, child + " \"" + document + "\""},
    };
    size_t count = 0;
    for (const Way& way : ways) {
        // Recorded starts add up over the test, so the count grows by one each round; with a fixed
        // count, started() would not wait for the new start.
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

    // The refusal shows as 1603 & 0xff = 67. The checks after it make sure that the refused
    // install left the newer version in place and added no second entry.
    EXPECT_EQ(install(first), kInstallFailure);
    EXPECT_EQ(uninstall_entries().size(), 1u);
    EXPECT_EQ(display_version(), "1.1.0");

    // The same version again, with other contents: it replaces the installed one.
    write_file(folder() / "runtime" / "release", release("17.0.2"));
    // package() names its files by version, so this overwrites the earlier app-1.1.0.msi at the
    // same path. Only the runtime's release file differs, and that is the file read back below.
    const fs::path rebuilt = package("1.1.0");
    ASSERT_EQ(install(rebuilt), 0) << read_file(output());
    EXPECT_EQ(uninstall_entries().size(), 1u);
    EXPECT_EQ(read_file(host_path(program_folder() + "\\jre\\release")), release("17.0.2"));
}

TEST_F(MsiWineTest, LinksAndDocumentsOfAnInstalledPackageStartTheLauncherWithThemAsOneArgument) {
    // The description stands in single quotes, a TOML literal string, so its special characters
    // reach the packer as they are.
    const std::string protocol =
        "[[msi.protocols]]\nscheme = \"" + scheme() + "\"\ndescription = '" + kDescription + "'\n";
    const fs::path package =
        this->package("1.0.0", {}, protocol,
                      "[{ verb = \"print\", label = \"&Print\", arguments = \"--print\" }]");
    ASSERT_EQ(install(package), 0) << read_file(output());

    const std::string exe = program_folder() + "\\demo.exe";
    // The root is spelled out because reg prints full key names, and the checks below match a
    // key's heading together with the value line right under it.
    const std::string key = "HKEY_LOCAL_MACHINE\\Software\\Classes\\" + scheme();
    const std::string links = registry(key);
    EXPECT_THAT(links, HasSubstr(key + "\r\n    (Default)    REG_SZ    " + kDescription + "\r\n"));
    // The value is present but empty; its presence is what marks a class as a link scheme to
    // Windows.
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
    // The blank in the name matters: without the quotes around %1 in the registered command, the
    // path would reach the launcher as two arguments.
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
    // registry() gives an empty string when reg finds no such key.
    EXPECT_EQ(registry(key), "");
}

// With one running instance, the shell's opening of a document and of a
// link reaches the application already running: one runtime, two
// deliveries, each the folder and the one argument.
TEST_F(MsiWineTest, WithOneInstanceADocumentAndALinkReachTheRunningApplication) {
    // single_instance is a launcher setting, so it goes in the second argument, which package()
    // writes ahead of the [msi] table.
    const fs::path package =
        this->package("1.0.0", "single_instance = \"session\"\n",
                      "[[msi.protocols]]\nscheme = \"" + scheme() + "\"\ndescription = \"Link\"\n");
    ASSERT_EQ(install(package), 0) << read_file(output());
    const std::map<std::string, std::string> environment =
        instance_environment(win("stop"), win("deliveries.jsonl"));

    const std::string exe = program_folder() + "\\demo.exe";
    Start first;
    first.application = exe;
    first.command_line = "\"" + exe + "\"";
    first.folder = win();
    first.environment = environment;
    // This uses run() and not started(), which waits for the runtime to end; here it has to stay
    // up until the stop file is written.
    EXPECT_TRUE(run(first).messages.empty());
    const std::vector<RuntimeStart> started = runtime_starts(1);
    ASSERT_EQ(started.size(), 1u);
    const fs::path instance = instance_folder_of(started[0]);
    EXPECT_FALSE(instance.empty()) << started[0].command_line;

    write_file(folder() / ("my letter." + extension()), "a document");
    const std::string document = win("my letter." + extension());
    const std::string link = scheme() + "://open?id=7";
    for (const std::string& opened : {"\"" + document + "\"", link}) {
        Start start;
        start.application = kStart;
        start.command_line = "start /wait " + opened;
        start.folder = win();
        start.environment = environment;
        EXPECT_EQ(run(start).exit_status, 0u) << opened;
    }
    // The deliveries are compared in the order of the openings, and each begins with the folder
    // its start command ran in.
    EXPECT_EQ(deliveries_in(folder() / "deliveries.jsonl", 2),
              (std::vector<std::vector<std::string>>{{win(), document}, {win(), link}}));

    write_file(folder() / "stop", "");
    EXPECT_TRUE(wait_for_end({started[0].pid}, 20000));
    // Asking for one start more than expected makes the call wait a second for a stray runtime;
    // the next line does the same for a third delivery.
    EXPECT_EQ(runtime_starts(2, 1000).size(), 1u);
    EXPECT_EQ(deliveries_in(folder() / "deliveries.jsonl", 3, 1000).size(), 2u);
    if (!instance.empty()) fs::remove_all(instance);
}

// `what` becomes the end of the test's name, so it may hold only letters, digits and underscores.
struct UninstallCase {
    const char* what;
    bool changed_folder;  // installed with INSTALLDIR, then upgraded without it
};

// The case is part of the test's name, from which SetUp makes name_, so the two cases get
// different product names.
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
    // No INSTALLDIR is passed here, so in the changed case the checks below hold only if the
    // upgrade keeps the chosen folder.
    ASSERT_EQ(install(second), 0);
    const fs::path installed = host_path(folder_name);
    ASSERT_TRUE(fs::is_regular_file(installed / "demo.exe"));

    const std::string exe = folder_name + "\\demo.exe";
    RuntimeStart start = started(exe, "\"" + exe + "\"", 1);
    // With the private copy the runtime runs under the launcher's name from a folder inside jre.
    // The uninstall has to clear that folder too, or the install folder would remain.
    EXPECT_EQ(start.module, folder_name + "\\jre\\corvanel-tmp\\demo.exe");
    EXPECT_TRUE(fs::is_regular_file(installed / "jre" / "corvanel-tmp" / "demo.exe"));

    ASSERT_EQ(uninstall(second), 0) << read_file(output());
    EXPECT_FALSE(fs::exists(installed)) << installed;
    // In the changed case this is a separate check: nothing may be left in the default folder
    // either.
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
