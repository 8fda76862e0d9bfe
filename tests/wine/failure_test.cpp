// Every failure of the launch on the real launcher under Wine: the one
// message box it shows, read back from the screen with its caption, and
// exit status 1.
#include <string>
#include <vector>

#include "config/capacities.h"
#include "tests/wine/launch_fixture.h"

namespace rig {
namespace {

class FailureTest : public LaunchTest {
   protected:
    // Runs the launcher and expects exactly one message and status 1.
    Message only_message(const fs::path& exe, const std::string& tail = {}) {
        Report report = launch(exe, tail);
        EXPECT_TRUE(report.started);
        EXPECT_FALSE(report.timed_out);
        EXPECT_EQ(report.exit_status, 1u);
        EXPECT_EQ(report.messages.size(), 1u);
        return report.messages.empty() ? Message{} : report.messages[0];
    }

    // No runtime stand-in started (given a moment to show up).
    void expect_no_runtime_started() {
        EXPECT_TRUE(runtime_starts(1, 1500).empty()) << "a runtime was started";
    }
};

TEST_F(FailureTest, SelectionFailuresCarryTheConfiguredCaption) {
    install_standin(folder() / "kit");  // a home with bin\javaw.exe, but no \jre
    registry(RegistryWorld().jdk("1.6.0", win("kit")));
    struct Case {
        const char* what;
        Entries entries;
        std::string caption;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"no runtime and no lower bound, no title",
         {{CFG_RUNTIME_DIR, "jre"}},
         "corvanel",
         "Cannot find bundled JRE or javaw.exe is missing."},
        {"no runtime entry at all",
         {},
         "corvanel",
         "Cannot find bundled JRE or javaw.exe is missing."},
        {"a configured title",
         {{CFG_MESSAGE_TITLE, "Demo Suite"}, {CFG_RUNTIME_DIR, "jre"}},
         "Demo Suite",
         "Cannot find bundled JRE or javaw.exe is missing."},
        {"a title present but empty",
         {{CFG_MESSAGE_TITLE, ""}},
         "",
         "Cannot find bundled JRE or javaw.exe is missing."},
        {"no acceptable version",
         {{CFG_MESSAGE_TITLE, "Demo Suite"}, {CFG_MIN_VERSION, "1.7"}},
         "Demo Suite",
         "Cannot find Java 1.7"},
        {"a version window",
         {{CFG_MESSAGE_TITLE, "Demo Suite"}, {CFG_MIN_VERSION, "1.4.2"}, {CFG_MAX_VERSION, "1.5"}},
         "Demo Suite",
         "Cannot find Java 1.4.2 - 1.5"},
        {"the kit has no jre\\bin\\javaw.exe",
         {{CFG_MESSAGE_TITLE, "Demo Suite"}, {CFG_MIN_VERSION, "1.4.2"}},
         "Demo Suite",
         "Java found, but javaw.exe seems to be missing."},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        fs::path exe = launcher(folder() / ("demo" + std::to_string(i) + ".exe"), cases[i].entries);
        Message message = only_message(exe);
        EXPECT_EQ(message.caption, cases[i].caption);
        EXPECT_EQ(message.text, cases[i].text);
    }
    expect_no_runtime_started();
}

// Without a manifest, a launcher whose name holds a character that the ANSI
// code page cannot hold learns its own path with a question mark in its
// place, and no file has that name.
TEST_F(FailureTest, LauncherThatCannotOpenItselfSaysSoWithTheDefaultCaption) {
    install_standin(folder() / "jre");
    // U+4E2D in UTF-8: no character of code page 1252 stands for it.
    const std::string name = "\xE4\xB8\xADmega.exe";
    Pack pack;
    pack.out = folder() / name;
    pack.settings = {"manifest=false"};
    pack.entries = {{CFG_MESSAGE_TITLE, "Demo Suite"}, {CFG_RUNTIME_DIR, "jre"}};
    rig::pack(pack);
    Start start;
    start.wide = true;
    start.application = win() + "\\" + name;  // the test's folder is plain ASCII
    start.command_line = "\"" + start.application + "\"";
    start.folder = win();
    Report report = run(start);
    EXPECT_EQ(report.exit_status, 1u);
    ASSERT_EQ(report.messages.size(), 1u);
    EXPECT_EQ(report.messages[0].caption, "corvanel");
    EXPECT_EQ(report.messages[0].text, "Cannot find file: " + win() + "\\?mega.exe");
    expect_no_runtime_started();
}

TEST_F(FailureTest, ArgumentStringTooLongIsRefusedWholeWithTheConfiguredCaption) {
    install_standin(folder() / "jre");
    fs::path exe = launcher({{CFG_MESSAGE_TITLE, "Demo Suite"}, {CFG_RUNTIME_DIR, "jre"}});
    // The quoted runtime, -jar, the quoted path and a blank take this many of
    // the child's 32,766 characters.
    const fs::path runtime = folder() / "jre" / "bin" / "javaw.exe";
    const size_t fixed = child_line(runtime, exe).size() + 1;
    const std::string fits(kMaxCommandLineUnits - fixed, 'x');
    Report report = launch(exe, fits);
    EXPECT_EQ(report.exit_status, 0u);
    auto starts = runtime_starts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_TRUE(starts[0].command_line == child_line(runtime, exe, fits));

    Message message = only_message(exe, fits + "y");
    EXPECT_EQ(message.caption, "Demo Suite");
    EXPECT_EQ(message.text, "Cannot start the application: the command line is too long.");
    EXPECT_EQ(runtime_starts(2, 1500).size(), 1u) << "a cut command line was started";
}

// What the start itself can fail with under Wine, through the table of
// error texts.
TEST_F(FailureTest, StartFailuresShowTheErrorTextOfTheStart) {
    const std::string title = "Demo Suite";
    auto exe_with_runtime = [&](const std::string& name) {
        fs::path home = folder() / name;
        fs::create_directories(home / "bin");
        return launcher(folder() / (name + ".exe"),
                        {{CFG_MESSAGE_TITLE, title}, {CFG_RUNTIME_DIR, name}});
    };

    // A folder named javaw.exe passes the existence test; the start then
    // fails with 6 under Wine where Windows gives 5.
    fs::path folder_exe = exe_with_runtime("folder");
    fs::create_directories(folder() / "folder" / "bin" / "javaw.exe");
    Message message = only_message(folder_exe);
    EXPECT_EQ(message.caption, title);
    EXPECT_TRUE(message.text == std::string(kErrorStarting) + "Bad file descriptor" ||
                message.text == std::string(kErrorStarting) + "Permission denied")
        << message.text;

    fs::path text_exe = exe_with_runtime("text");
    write_file(folder() / "text" / "bin" / "javaw.exe", "this is no program\r\n");
    message = only_message(text_exe);
    EXPECT_EQ(message.caption, title);
    EXPECT_EQ(message.text, std::string(kErrorStarting) + "Exec format error");

    fs::path empty_exe = exe_with_runtime("empty");
    write_file(folder() / "empty" / "bin" / "javaw.exe", "");
    message = only_message(empty_exe);
    EXPECT_EQ(message.text, std::string(kErrorStarting) + "Exec format error");
}

// An installed runtime registered with a relative home passes the test
// against the folder the launcher starts in; after the change to the
// launcher's folder the start finds nothing there.
TEST_F(FailureTest, RuntimeMissingAtTheStartIsNoSuchFileOrDirectory) {
    install_standin(folder() / "start here" / "relative-home");
    registry(RegistryWorld().jre("1.6.0", "relative-home"));
    fs::path exe = launcher(
        folder() / "app" / "demo.exe",
        {{CFG_MESSAGE_TITLE, "Demo Suite"}, {CFG_MIN_VERSION, "1.4.2"}, {CFG_CHANGE_DIR, "true"}});
    Report report = launch(exe, {}, win("start here"));
    EXPECT_EQ(report.exit_status, 1u);
    ASSERT_EQ(report.messages.size(), 1u);
    EXPECT_EQ(report.messages[0].caption, "Demo Suite");
    EXPECT_EQ(report.messages[0].text, std::string(kErrorStarting) + "No such file or directory");
    expect_no_runtime_started();
}

}  // namespace
}  // namespace rig
