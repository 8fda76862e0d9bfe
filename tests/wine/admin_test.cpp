// What an administrator can set, on the real launcher under Wine: variables
// in the packed texts and the working folder, as the started runtime gets
// them.
#include <string>

#include "tests/wine/launch_fixture.h"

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

}  // namespace
}  // namespace rig
