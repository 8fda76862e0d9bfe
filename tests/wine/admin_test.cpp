// What an administrator can set, on the real launcher under Wine: variables
// in the packed texts and the working folder, as the started runtime gets
// them.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/wine/launch_fixture.h"
#include "tests/rig/wine_session.h"

namespace rig {
namespace {

// One start: %NAME% from the environment the launcher was given, the
// launcher's own folder and file, %% and an unset name as written; the
// working folder named with a variable.
TEST_F(LaunchTest, VariablesReachTheRuntimeAndNameTheWorkingFolder) {
    install_standin(folder() / "app" / "jre");
    fs::create_directories(folder() / "data" / "work");
    fs::create_directories(folder() / "elsewhere");
    const fs::path exe =
        launcher(folder() / "app" / "demo.exe",
                 {{CFG_RUNTIME_DIR, "jre"},
                  {CFG_EXPAND_VARIABLES, "true"},
                  {CFG_WORKING_DIR, "%DEMO_DATA%\\work"},
                  {CFG_RUNTIME_OPTIONS, "-Xmx%DEMO_MEM% -Dp=100%% -Du=%DEMO_UNSET%"},
                  {CFG_APP_ARGUMENTS, "--home \"%EXEDIR%\" --self %EXEFILE%"}});
    Start start;
    start.command_line = quoted(exe) + " %DEMO_MEM%";
    start.folder = win("elsewhere");
    start.environment = {{"DEMO_DATA", win("data")}, {"DEMO_MEM", "640m"}};
    const Report report = run(start);
    EXPECT_TRUE(report.messages.empty());
    EXPECT_EQ(report.exit_status, 0u);
    auto starts = runtime_starts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].command_line,
              child_line(folder() / "app" / "jre" / "bin" / "javaw.exe", exe,
                         "--home \"" + win("app") + "\" --self " + win("app\\demo.exe") +
                             " %DEMO_MEM%",
                         "-Xmx640m -Dp=100% -Du=%DEMO_UNSET%"));
    EXPECT_EQ(starts[0].current_folder, win("data\\work"));
    EXPECT_EQ(starts[0].drive_records["=C:"], win("data\\work"));
}

TEST_F(LaunchTest, AWorkingFolderThatDoesNotExistIsOneMessageAndStatus1) {
    install_standin(folder() / "jre");
    const fs::path exe = launcher({{CFG_RUNTIME_DIR, "jre"},
                                   {CFG_MESSAGE_TITLE, "Demo"},
                                   {CFG_WORKING_DIR, win("missing")}});
    const Report report = launch(exe);
    EXPECT_EQ(report.exit_status, 1u);
    ASSERT_EQ(report.messages.size(), 1u);
    EXPECT_EQ(report.messages[0].text, "Cannot find the working folder: " + win("missing"));
    EXPECT_EQ(report.messages[0].caption, "Demo");
    EXPECT_TRUE(runtime_starts(1, 1500).empty()) << "a runtime was started";
}

// The log of a listed search over three runtimes, each refused by another
// rule, before the fourth is taken: CORVANEL_LOG=1 writes it to %TEMP% (the
// prefix's own: Wine sets TEMP and PATH for every process), named after the
// launcher and its process id.
// The options file beside the launcher, UTF-8 with a byte order mark and
// CR LF, a comment, a variable and a line with a blank, as the real runtime
// gets it; then a refused option, one message naming the file and line.
TEST_F(LaunchTest, TheOptionsFileBesideTheLauncherReachesTheRuntime) {
    install_standin(folder() / "jre");
    const fs::path exe = launcher({{CFG_RUNTIME_DIR, "jre"},
                                   {CFG_MESSAGE_TITLE, "Demo"},
                                   {CFG_EXPAND_VARIABLES, "true"},
                                   {CFG_OPTIONS_FILE, "beside"},
                                   {CFG_RUNTIME_OPTIONS, "-Xmx256m"}});
    const fs::path options = folder() / "demo.options";
    write_file(options, "\xEF\xBB\xBF# this machine\r\n-Xmx%DEMO_MEM%\r\n-Dd=%EXEDIR%\\my data\r\n");
    Start start;
    start.command_line = quoted(exe) + " a";
    start.environment = {{"DEMO_MEM", "768m"}};
    Report report = run(start);
    for (const Message& message : report.messages) ADD_FAILURE() << message.text;
    EXPECT_EQ(report.exit_status, 0u);
    auto starts = runtime_starts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].command_line,
              child_line(folder() / "jre" / "bin" / "javaw.exe", exe, "a",
                         "-Xmx256m -Xmx768m \"-Dd=" + win() + "\\my data\""));

    write_file(options, "-Xmx1g\n-javaagent:spy.jar\n");
    report = launch(exe);
    EXPECT_EQ(report.exit_status, 1u);
    ASSERT_EQ(report.messages.size(), 1u);
    EXPECT_EQ(report.messages[0].text, "Cannot use the options file " + win("demo.options") +
                                           ", line 2: -javaagent may not be given there.");
    EXPECT_EQ(report.messages[0].caption, "Demo");
}

// The registry's views are written with reg import /reg:64 and /reg:32.
using DecisionLogTest = LaunchTest64;

TEST_F(DecisionLogTest, TheDecisionLogExplainsAListedSearch) {
    const auto runtime = [&](const std::string& name, int bits, const std::string& version) {
        if (bits != 0) install_standin(folder() / name, bits);
        fs::create_directories(folder() / name);
        write_file(folder() / name / "release", "JAVA_VERSION=\"" + version + "\"\n");
        return win(name);
    };
    const std::string old = runtime("old", 32, "1.8.0_392");
    registry(ViewWorld()
                 .key("user", "JavaSoft\\JDK\\17.0.9", "JavaHome", runtime("wide", 64, "17.0.9"))
                 .key("user", "JavaSoft\\JDK\\21.0.1", "JavaHome", runtime("empty", 0, "21.0.1"))
                 .key("user", "JavaSoft\\JDK\\17.0.8", "JavaHome", runtime("jdk17", 32, "17.0.8")));
    const fs::path exe = launcher(folder() / "app" / "demo.exe",
                                  {{CFG_RUNTIME_DIR, "jre"},
                                   {CFG_RUNTIME_SEARCH, "java_home,registry"},
                                   {CFG_MIN_VERSION, "11"},
                                   {CFG_RUNTIME_BITS, "32"},
                                   {CFG_WORKING_DIR, "launcher"}});
    Start start;
    start.command_line = quoted(exe) + " a";
    start.environment = {{"CORVANEL_LOG", "1"}, {"JAVA_HOME", old}};
    const Report report = run(start);
    for (const Message& message : report.messages) ADD_FAILURE() << message.text;
    EXPECT_EQ(report.exit_status, 0u);
    auto starts = runtime_starts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].command_line,
              child_line(folder() / "jdk17" / "bin" / "javaw.exe", exe, "a"));

    const std::string name = "demo-" + std::to_string(report.pid) + ".log";
    fs::path log;
    for (const auto& user : fs::directory_iterator(drive_c() / "users"))
        if (fs::exists(user.path() / "Temp" / name)) log = user.path() / "Temp" / name;
    ASSERT_FALSE(log.empty()) << "no " << name << " in a user's Temp folder";
    std::ifstream in(log, std::ios::binary);
    const std::string content = "\n" + std::string(std::istreambuf_iterator<char>(in), {});
    fs::remove(log);
    const std::vector<std::string> lines = {
        "launcher: gui " + win("app\\demo.exe"),
        "entry 117 = launcher",
        "working folder: " + win("app"),
        "candidate JAVA_HOME " + old + ", version 8.0.392, 0-bit: refused: outside the version window",
        "candidate registry " + win("empty") +
            ", version 21.0.1, 0-bit: refused: no runtime executable",
        "candidate registry " + win("wide") +
            ", version 17.0.9, 64-bit: refused: not the width runtime_bits asks for",
        "candidate registry " + win("jdk17") + ", version 17.0.8, 32-bit: taken",
        "command line: " + starts[0].command_line,
        "started",
        "launcher exit status: 0",
    };
    size_t at = 0;
    for (const std::string& line : lines) {
        // In this order, each a whole line. (The registry's candidates come
        // twice: HKEY_CURRENT_USER has one view for both.)
        const size_t found = content.find("\n" + line + "\r\n", at);
        EXPECT_NE(found, std::string::npos) << line << "\nin:\n" << content;
        if (found != std::string::npos) at = found;
    }
}

}  // namespace
}  // namespace rig
