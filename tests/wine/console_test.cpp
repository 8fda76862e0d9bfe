// The console launcher under Wine: java.exe started in the caller's
// console with its standard handles, every byte of output and error passed
// through, piped input reaching the child, the child's whole exit status
// returned, and every failure one line on standard error with status 1 and
// no message box.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "config/capacities.h"
#include "tests/wine/launch_fixture.h"

namespace rig {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

class ConsoleTest : public LaunchTest {
   protected:
    fs::path console_launcher(const fs::path& path, const Entries& entries,
                              std::vector<std::string> settings = {}) {
        Pack pack;
        pack.out = path;
        pack.entries = entries;
        settings.push_back("runtime_search=legacy");  // exactly these entries
        pack.settings = settings;
        pack.console = true;
        rig::pack(pack);
        return path;
    }
    fs::path console_launcher(const Entries& entries) {
        return console_launcher(folder() / "demo.exe", entries);
    }

    // Runs the launcher with pipes for its standard handles.
    Report run_piped(const fs::path& exe, const std::string& tail = {},
                     const std::map<std::string, std::string>& environment = {},
                     const std::string& input = {}) {
        Start start;
        start.application = windows_path(exe);
        start.command_line = "\"" + start.application + "\"" + (tail.empty() ? "" : " " + tail);
        start.folder = windows_path(exe.parent_path());
        start.environment = environment;
        start.streams = true;
        start.input = input;
        return run(start);
    }
};

TEST_F(ConsoleTest, OutputErrorAndInputPassThroughByteForByte) {
    install_console_standin(folder() / "jre");
    install_standin(folder() / "jre");  // a javaw.exe beside it, which is not started
    fs::path exe = console_launcher({{CFG_RUNTIME_DIR, "jre"}});
    // Every byte value, line ends of both kinds, and UTF-8 text.
    std::string out_bytes =
        "out: gr\xC3\xBC\xC3\x9F"
        "e \xE2\x82\xAC\r\nbare\n";
    for (int b = 0; b < 256; ++b) out_bytes += static_cast<char>(b);
    const std::string err_bytes = "err: \xE4\xB8\xAD\x00\x1A\r\n";
    const std::string err_text(err_bytes.data(), 12);
    const std::string input = std::string("piped line\r\nzwei \xC3\xBC\n\x00\xFF end", 27);
    Report report = run_piped(exe, "a \"b c\"",
                              {{"STANDIN_STDOUT_HEX", hex(out_bytes)},
                               {"STANDIN_STDERR_HEX", hex(err_text)},
                               {"STANDIN_ECHO_INPUT", "1"}},
                              input);
    EXPECT_TRUE(report.messages.empty());
    EXPECT_FALSE(report.timed_out);
    EXPECT_EQ(report.exit_status, 0u);
    EXPECT_EQ(hex(report.standard_output), hex(out_bytes + input));
    EXPECT_EQ(hex(report.standard_error), hex(err_text));

    auto starts = runtime_starts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].module, win("jre\\bin\\java.exe"));
    EXPECT_EQ(starts[0].command_line,
              child_line(folder() / "jre" / "bin" / "java.exe", exe, "a \"b c\""));
}

// Without wait_for_child the console launcher still waits, and hands back
// the child's status with all 32 bits.
TEST_F(ConsoleTest, TheChildsExitStatusComesBackWhole) {
    install_console_standin(folder() / "jre");
    fs::path exe = console_launcher({{CFG_RUNTIME_DIR, "jre"}});
    for (const uint32_t status : {0u, 3u, 4294967295u}) {
        SCOPED_TRACE(status);
        Report report = run_piped(
            exe, {}, {{"STANDIN_EXIT", std::to_string(status)}, {"STANDIN_SLEEP_MS", "300"}});
        EXPECT_FALSE(report.timed_out);
        EXPECT_TRUE(report.messages.empty());
        EXPECT_EQ(report.exit_status, status);
        EXPECT_EQ(report.standard_error, "");
    }
}

// The failures of the launch, each one line on standard error, status 1,
// and no message box; the download page is named, not opened.
TEST_F(ConsoleTest, EachFailureIsOneLineOnStandardErrorAndStatus1) {
    install_standin(folder() / "guijre");  // javaw.exe only
    install_standin(folder() / "kit");     // a kit with bin\javaw.exe, no java.exe
    registry(RegistryWorld().jdk("1.6.0", win("kit")));
    fs::create_directories(folder() / "text" / "bin");
    write_file(folder() / "text" / "bin" / "java.exe", "this is no program\r\n");
    install_console_standin(folder() / "jre");
    struct Case {
        const char* what;
        Entries entries;
        std::string tail;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"no runtime, no title",
         {{CFG_RUNTIME_DIR, "none"}},
         "",
         "corvanel: Cannot find bundled JRE or java.exe is missing.\r\n"},
        {"a bundled javaw.exe only",
         {{CFG_MESSAGE_TITLE, "Demo Tool"}, {CFG_RUNTIME_DIR, "guijre"}},
         "",
         "Demo Tool: Cannot find bundled JRE or java.exe is missing.\r\n"},
        {"no acceptable version",
         {{CFG_MESSAGE_TITLE, "Demo Tool"}, {CFG_MIN_VERSION, "1.7"}},
         "",
         "Demo Tool: Cannot find Java 1.7; download it from https://www.java.com/download/\r\n"},
        {"the kit has no jre\\bin\\java.exe",
         {{CFG_MESSAGE_TITLE, "Demo Tool"}, {CFG_MIN_VERSION, "1.4.2"}},
         "",
         "Demo Tool: Java found, but java.exe seems to be missing.\r\n"},
        {"the runtime is no program",
         {{CFG_MESSAGE_TITLE, "Demo Tool"}, {CFG_RUNTIME_DIR, "text"}},
         "",
         "Demo Tool: Error occured while starting the application... Exec format error\r\n"},
        {"the command line is too long",
         {{CFG_MESSAGE_TITLE, "Demo Tool"}, {CFG_RUNTIME_DIR, "jre"}},
         // The launcher's own command line as long as Windows allows, so the
         // child's, which holds the runtime's path and -jar as well, is longer.
         std::string(kMaxCommandLineUnits - windows_path(folder() / "tool5.exe").size() - 3, 'x'),
         "Demo Tool: Cannot start the application: the command line is too long.\r\n"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        fs::path exe =
            console_launcher(folder() / ("tool" + std::to_string(i) + ".exe"), cases[i].entries);
        Report report = run_piped(exe, cases[i].tail);
        EXPECT_FALSE(report.timed_out);
        EXPECT_EQ(report.exit_status, 1u);
        EXPECT_TRUE(report.messages.empty()) << report.messages.front().text;
        EXPECT_EQ(report.standard_error, cases[i].line);
        EXPECT_EQ(report.standard_output, "");
    }
    EXPECT_TRUE(runtime_starts(1, 1500).empty()) << "a runtime was started";
    EXPECT_TRUE(opened_addresses(1, 1500).empty()) << "the download page was opened";
}

// Without the manifest's UTF-8 code page, a launcher whose own path the ANSI
// code page cannot hold cannot open itself, and says so with the default
// title.
TEST_F(ConsoleTest, ALauncherThatCannotOpenItselfSaysSoOnStandardError) {
    install_console_standin(folder() / "jre");
    const std::string name = "\xE4\xB8\xADtool.exe";
    console_launcher(folder() / name, {{CFG_MESSAGE_TITLE, "Demo Tool"}, {CFG_RUNTIME_DIR, "jre"}},
                     {"manifest=false"});
    Start start;
    start.wide = true;
    start.application = win() + "\\" + name;
    start.command_line = "\"" + start.application + "\"";
    start.folder = win();
    start.streams = true;
    Report report = run(start);
    EXPECT_EQ(report.exit_status, 1u);
    EXPECT_TRUE(report.messages.empty());
    EXPECT_EQ(report.standard_error, "corvanel: Cannot find file: " + win() + "\\?tool.exe\r\n");
}

// The packed sample as a console program: the host's java, through the
// bridge that stands in for java.exe, prints the arguments, and its status
// comes back although the sample's settings do not ask for a wait.
TEST_F(ConsoleTest, PackedSamplePrintsItsArgumentsAndReturnsItsStatus) {
    Pack pack;
    pack.config = fs::path(CORVANEL_SOURCE_DIR) / "sample" / "corvanel.toml";
    pack.jar = sample_jar();
    pack.out = folder() / "hello.exe";
    pack.settings = {"runtime_options=-Ddemo.exit=5"};
    pack.console = true;
    rig::pack(pack);
    install_console_bridge(folder() / "jre");
    Report report = launch(pack.out, "a \"b c\"", win());
    EXPECT_TRUE(report.messages.empty());
    EXPECT_FALSE(report.timed_out);
    EXPECT_EQ(report.exit_status, 5u);
    auto records = bridge_records(1);
    ASSERT_EQ(records.size(), 1u) << read_file(report.output_file);
    EXPECT_EQ(json::parse(records[0])["status"], 5);
    EXPECT_THAT(read_file(report.output_file), HasSubstr("args=2\narg[0]=a\narg[1]=b c\n"));
}

// Ctrl+C sent to the console reaches the child, which ends with its own
// status; the launcher ignores it, stays and returns it (had the event ended
// the launcher, its status would be STATUS_CONTROL_C_EXIT). Wine 8 refuses
// GenerateConsoleCtrlEvent for Ctrl+Break to the whole console, so Ctrl+Break
// is left to the host test of the handler.
TEST_F(ConsoleTest, CtrlCReachesTheChildAndItsStatusComesBack) {
    install_console_standin(folder() / "jre");
    fs::path exe = console_launcher({{CFG_RUNTIME_DIR, "jre"}});
    Start start;
    start.application = windows_path(exe);
    start.command_line = "\"" + start.application + "\"";
    start.folder = win();
    start.environment = {{"STANDIN_CTRL_C_EXIT", "130"},
                         {"STANDIN_READY_FILE", win("ready.txt")},
                         {"STANDIN_SLEEP_MS", "6000"},
                         {"STANDIN_EXIT", "9"}};
    start.ctrl_c_after = win("ready.txt");
    Report report = run(start);
    EXPECT_FALSE(report.timed_out);
    ASSERT_TRUE(report.ctrl_c_sent);
    EXPECT_EQ(report.exit_status, 130u);
}

}  // namespace
}  // namespace rig
