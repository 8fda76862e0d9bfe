// The launch sequence on the real launcher under Wine: what the runtime it
// starts gets (command line, folder, drive record) and the launcher's exit
// status.
#include <string>
#include <vector>

#include "tests/wine/launch_fixture.h"

namespace rig {
namespace {

// The expected line is built from the quoted runtime, the options, -jar, the quoted launcher, the
// configured arguments and last the user's own arguments.
TEST_F(LaunchTest, WorkedExampleStartsTheBundledRuntimeWithTheExactCommandLine) {
    // This fixed folder lies outside the test's own one, so it is emptied first in case a failed
    // assertion ended an earlier run before the removal at the end.
    fs::path apps = host_path("C:\\Apps");
    fs::remove_all(apps);
    install_standin(apps / "jre");
    launcher(apps / "demo.exe", {{CFG_RUNTIME_DIR, "jre"},
                                 {CFG_CHANGE_DIR, "true"},
                                 {CFG_RUNTIME_OPTIONS, "-Xmx256m"},
                                 {CFG_APP_ARGUMENTS, "-config default.cfg"}});
    Start start;
    start.application = "C:\\Apps\\demo.exe";
    // Two blanks follow the quoted name here, yet the expected child line has a single blank
    // before report.txt.
    start.command_line = "\"C:\\Apps\\demo.exe\"  report.txt --fast";
    start.folder = "C:\\Apps";
    Report report = run(start);

    EXPECT_TRUE(report.started);
    EXPECT_TRUE(report.messages.empty());
    EXPECT_EQ(report.exit_status, 0u);
    auto starts = runtime_starts(1);
    // A fatal check, because the lines below index the first start.
    ASSERT_EQ(starts.size(), 1u);
    // The relative runtime folder is resolved against the launcher's own
    // folder, so the first item is the absolute path of the bundled runtime.
    EXPECT_EQ(starts[0].command_line,
              "\"C:\\Apps\\jre\\bin\\javaw.exe\" -Xmx256m -jar \"C:\\Apps\\demo.exe\" "
              "-config default.cfg report.txt --fast");
    EXPECT_EQ(starts[0].module, "C:\\Apps\\jre\\bin\\javaw.exe");
    EXPECT_EQ(starts[0].current_folder, "C:\\Apps");
    // Windows keeps the current folder of each drive in a hidden environment variable such as
    // "=C:", and programs resolve drive-relative paths through it. It has to agree with the
    // current folder.
    EXPECT_EQ(starts[0].drive_records["=C:"], "C:\\Apps");
    fs::remove_all(apps);
}

TEST_F(LaunchTest, ChangeDirStartsTheRuntimeInTheLauncherFolderWithItsDriveRecord) {
    install_standin(folder() / "app" / "jre");
    fs::create_directories(folder() / "elsewhere");
    // The capitals matter: the worked example writes "true", and this test shows that "TRUE"
    // switches the folder change on as well.
    fs::path exe = launcher(folder() / "app" / "demo.exe",
                            {{CFG_RUNTIME_DIR, "jre"}, {CFG_CHANGE_DIR, "TRUE"}});
    // Started from another folder, so that finding the runtime in "app" can only come from the
    // folder change.
    Report report = launch(exe, "x", win("elsewhere"));
    EXPECT_EQ(report.exit_status, 0u);
    auto starts = runtime_starts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].current_folder, win("app"));
    EXPECT_EQ(starts[0].drive_records["=C:"], win("app"));
    EXPECT_EQ(starts[0].command_line,
              child_line(folder() / "app" / "jre" / "bin" / "javaw.exe", exe, "x"));
}

TEST_F(LaunchTest, WithoutChangeDirTheRuntimeStartsInTheFolderTheLauncherWasStartedIn) {
    install_standin(folder() / "app" / "jre");
    fs::create_directories(folder() / "elsewhere");
    // "yes" does not count as true, so the entry is present but the folder stays unchanged. The
    // runtime is still found beside the launcher, because that lookup does not depend on the
    // folder change.
    fs::path exe = launcher(folder() / "app" / "demo.exe",
                            {{CFG_RUNTIME_DIR, "jre"}, {CFG_CHANGE_DIR, "yes"}});
    launch(exe, {}, win("elsewhere"));
    auto starts = runtime_starts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].current_folder, win("elsewhere"));
    EXPECT_EQ(starts[0].module, win("app\\jre\\bin\\javaw.exe"));
}

// The launcher's folder is then the bare drive name "C:", which names the
// current folder of drive C:, not its root.
TEST_F(LaunchTest, LauncherInADriveRootStaysInTheDrivesCurrentFolder) {
    // Both paths lie in the root of drive C:, outside the test's folder, so the test removes them
    // itself at the end.
    const fs::path exe = drive_c() / "rootdemo.exe";
    const fs::path home = drive_c() / "rootjre";
    fs::remove_all(home);
    install_standin(home);
    launcher(exe, {{CFG_RUNTIME_DIR, "rootjre"}, {CFG_CHANGE_DIR, "true"}});
    fs::create_directories(folder() / "start");
    Report report = launch(exe, "x", win("start"));
    EXPECT_EQ(report.exit_status, 0u);
    auto starts = runtime_starts(1);
    ASSERT_EQ(starts.size(), 1u);
    // The runtime folder still comes out absolute: "C:" and "rootjre" are joined with a backslash.
    // Without it, "C:rootjre" would be looked up in the drive's current folder.
    EXPECT_EQ(starts[0].command_line,
              "\"C:\\rootjre\\bin\\javaw.exe\" -jar \"C:\\rootdemo.exe\" x");
    // Although the folder change is on, changing to the bare "C:" leads to the folder already
    // current there, which is "start".
    EXPECT_EQ(starts[0].current_folder, win("start"));
    EXPECT_EQ(starts[0].drive_records["=C:"], win("start"));
    fs::remove(exe);
    fs::remove_all(home);
}

// Safe form: a runtime planted in the folder the user starts from never runs.
TEST_F(LaunchTest, RelativeRuntimeFolderIsLookedForBesideTheLauncherNotInTheCurrentFolder) {
    install_standin(folder() / "app" / "jre");
    // Has the same relative name as the real runtime, so a lookup in the current folder would
    // succeed and show up in the module path below.
    install_standin(folder() / "planted" / "jre");
    fs::path exe = launcher(folder() / "app" / "demo.exe", {{CFG_RUNTIME_DIR, "jre"}});
    Report report = launch(exe, "a", win("planted"));
    EXPECT_EQ(report.exit_status, 0u);
    auto starts = runtime_starts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].module, win("app\\jre\\bin\\javaw.exe"));
    EXPECT_EQ(starts[0].current_folder, win("planted"));

    // With no runtime beside the launcher, the planted one is not taken
    // either: the launcher reports the missing bundled runtime.
    fs::remove_all(folder() / "app" / "jre");
    report = launch(exe, "a", win("planted"));
    ASSERT_EQ(report.messages.size(), 1u);
    EXPECT_EQ(report.messages[0].text, "Cannot find bundled JRE or javaw.exe is missing.");
    EXPECT_EQ(report.exit_status, 1u);
    // Starts add up over the whole test, so the single one expected is that of the first launch.
    // Asking for two gives a wrongly started runtime the chance to be counted.
    EXPECT_EQ(runtime_starts(2, 1500).size(), 1u) << "a runtime ran from the current folder";
}

TEST_F(LaunchTest, AbsoluteRuntimeFolderIsUsedAsConfigured) {
    // The blank in the folder name also checks that the launcher puts the runtime's path in
    // quotes.
    install_standin(folder() / "java home");
    fs::path exe = launcher({{CFG_RUNTIME_DIR, win("java home")}});
    launch(exe);
    auto starts = runtime_starts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].command_line,
              child_line(folder() / "java home" / "bin" / "javaw.exe", exe));
}

// How the process command line is cut into the command tail that follows
// the archive path.
TEST_F(LaunchTest, CommandTailIsCutFromTheProcessCommandLine) {
    install_standin(folder() / "jre");
    install_standin(folder() / "my app" / "jre");
    fs::path plain = launcher({{CFG_RUNTIME_DIR, "jre"}});
    // Needs a runtime of its own, since "jre" is resolved beside each launcher.
    fs::path blank = launcher(folder() / "my app" / "demo.exe", {{CFG_RUNTIME_DIR, "jre"}});
    // One case uses this path without quotes, which works only as long as the test's folder has no
    // blank in its path.
    const std::string p = windows_path(plain);
    const std::string q = "\"" + p + "\"";
    struct Case {
        const char* what;
        fs::path exe;
        std::string command_line;
        std::string tail;
    };
    // The rule behind the cases: the name ends at the first blank or control character outside
    // quotes, further ones are skipped, and the rest is copied byte for byte. In the case of the
    // name running on, the x after the closing quote still belongs to the name, so only "y" is
    // left as the tail.
    const std::vector<Case> cases = {
        {"only the quoted name", plain, q, ""},
        {"two blanks, then the tail", plain, q + "  report.txt --fast", "report.txt --fast"},
        {"an unquoted name ends at the first blank", plain, p + " a b", "a b"},
        {"a tab ends the name, tabs are skipped", plain, p + "\t\tx", "x"},
        {"blanks after the name alone give no tail", plain, q + "   ", ""},
        {"trailing blanks of the tail stay", plain, q + " a  ", "a  "},
        {"quotes in the tail pass unchanged", plain, q + " \"a b\" c\"d", "\"a b\" c\"d"},
        {"the name runs on after its closing quote", plain, q + "x y", "y"},
        {"control characters after the name are skipped", plain, q + "\x01\x1f a", "a"},
        {"blanks inside the quotes belong to the name", blank,
         "\"" + windows_path(blank) + "\" x  y", "x  y"},
        {"bytes above 0x7F pass unchanged", plain, q + " caf\xE9 \xFF", "caf\xE9 \xFF"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        Start start;
        // The program is given apart from the command line, so a case may distort the name in the
        // command line and still start the right launcher.
        start.application = windows_path(c.exe);
        start.command_line = c.command_line;
        start.folder = win();
        Report report = run(start);
        EXPECT_EQ(report.exit_status, 0u);
        EXPECT_TRUE(report.messages.empty());
        // The records of earlier cases remain, so case i expects i + 1 starts and looks at the
        // last one.
        auto starts = runtime_starts(i + 1);
        ASSERT_EQ(starts.size(), i + 1);
        // With an empty tail child_line ends right after the archive, so a stray blank left by the
        // launcher would fail the comparison.
        EXPECT_EQ(starts.back().command_line,
                  child_line(c.exe.parent_path() / "jre" / "bin" / "javaw.exe", c.exe, c.tail));
    }
}

// Runtime options, application arguments and the command tail, each copied
// as it is, with one blank between pieces.
TEST_F(LaunchTest, RuntimeArgumentStringIsAssembledInOrder) {
    install_standin(folder() / "jre");
    struct Case {
        const char* what;
        Entries entries;
        std::string tail;
        std::string options;
        std::string after;
    };
    // In each case `entries` and `tail` go in, while `options` and `after` are the pieces expected
    // before -jar and after the archive. Empty pieces must add no blank. The option "-Xmx256m "
    // keeps its own blank and gets the separator too, which makes two before -jar.
    const std::vector<Case> cases = {
        {"nothing", {}, "", "", ""},
        {"options and arguments present but empty",
         {{CFG_RUNTIME_OPTIONS, ""}, {CFG_APP_ARGUMENTS, ""}},
         "",
         "",
         ""},
        {"options", {{CFG_RUNTIME_OPTIONS, "-Xmx256m"}}, "", "-Xmx256m", ""},
        {"application arguments",
         {{CFG_APP_ARGUMENTS, "-config default.cfg"}},
         "",
         "",
         "-config default.cfg"},
        {"command tail", {}, "report.txt --fast", "", "report.txt --fast"},
        {"all three",
         {{CFG_RUNTIME_OPTIONS, "-Xmx256m"}, {CFG_APP_ARGUMENTS, "-config default.cfg"}},
         "report.txt --fast",
         "-Xmx256m",
         "-config default.cfg report.txt --fast"},
        {"options ending in a blank give two blanks before -jar",
         {{CFG_RUNTIME_OPTIONS, "-Xmx256m "}},
         "",
         "-Xmx256m ",
         ""},
        {"no quoting is added to any piece",
         {{CFG_RUNTIME_OPTIONS, "-Dname=\"a b\""}, {CFG_APP_ARGUMENTS, "x \"y z\""}},
         "\"t\"",
         "-Dname=\"a b\"",
         "x \"y z\" \"t\""},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        Entries entries = c.entries;
        entries[CFG_RUNTIME_DIR] = "jre";
        // Each case packs a launcher under its own name, such as demo5.exe for "all three", so the
        // archive path in the child line also shows which case a start belongs to.
        fs::path exe = launcher(folder() / ("demo" + std::to_string(i) + ".exe"), entries);
        Report report = launch(exe, c.tail);
        EXPECT_EQ(report.exit_status, 0u);
        auto starts = runtime_starts(i + 1);
        ASSERT_EQ(starts.size(), i + 1);
        EXPECT_EQ(starts.back().command_line,
                  child_line(folder() / "jre" / "bin" / "javaw.exe", exe, c.after, c.options));
    }
}

TEST_F(LaunchTest, ExitStatusIsZeroWithoutSplashOrWaitEvenWhenTheRuntimeFailsAtOnce) {
    install_standin(folder() / "jre");
    fs::path exe = launcher({{CFG_RUNTIME_DIR, "jre"}});
    Report report = launch(exe, {}, {}, {{"STANDIN_EXIT", "3"}});
    EXPECT_TRUE(report.messages.empty());
    EXPECT_EQ(report.exit_status, 0u);
    EXPECT_FALSE(report.timed_out);
    // Shows that the runtime did start, so the zero above is not that of a launcher that did
    // nothing.
    EXPECT_EQ(runtime_starts(1).size(), 1u);
}

TEST_F(LaunchTest, LauncherEndsWithoutWaitingForTheRuntime) {
    install_standin(folder() / "jre");
    fs::path exe = launcher({{CFG_RUNTIME_DIR, "jre"}});
    // The runtime stays for 15 s; the launcher must be done long before (the
    // driver's time-out is below that).
    Start start;
    start.application = windows_path(exe);
    start.command_line = quoted(exe);
    start.folder = win();
    start.environment = {{"STANDIN_SLEEP_MS", "15000"}};
    // A launcher that waited for the runtime would still be running after these 8 s and be
    // reported as timed out.
    start.timeout_ms = 8000;
    Report report = run(start);
    EXPECT_FALSE(report.timed_out);
    EXPECT_EQ(report.exit_status, 0u);
    // The start has to be on record as well, or a launcher that ended early without starting
    // anything would pass.
    auto starts = runtime_starts(1);
    ASSERT_EQ(starts.size(), 1u);
}

}  // namespace
}  // namespace rig
