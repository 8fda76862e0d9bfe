// Restart on request on the real launcher under Wine: the stand-in ends
// with the status that asks for a restart as often as the row says, and
// the launcher starts it again with the same command line, up to its limit.
// The GUI's wait sees an end on its next once-a-second tick: each start
// costs a second, so the limit is 1.
#include <string>
#include <vector>

#include "tests/wine/launch_fixture.h"

namespace rig {
namespace {

TEST_F(LaunchTest, TheApplicationIsStartedAgainWhileItAsksUpToTheLimit) {
    install_standin(folder() / "jre");
    fs::path exe = launcher({{CFG_RUNTIME_DIR, "jre"},
                             {CFG_MESSAGE_TITLE, "Demo"},
                             {CFG_WAIT_FOR_CHILD, "true"},
                             {CFG_RESTART_EXIT_CODE, "42"},
                             {CFG_RESTART_LIMIT, "1"}});
    struct Row {
        const char* what;
        const char* exit;
        const char* asking_runs;  // the starts that end with `exit`
        size_t starts;
        uint32_t status;
        const char* message;  // "": none
    };
    const Row rows[] = {
        {"asked once, then success", "42", "1", 2, 0, ""},
        {"asked for ever", "42", "99", 2, 1,
         "The application asked to be started again too many times in a row."},
        {"another status", "7", "99", 1, 7, ""},
    };
    size_t total = 0;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.what);
        const std::string counter = win("counter" + std::to_string(i) + ".txt");
        Report report = launch(exe, "a \"b c\"", {},
                               {{"STANDIN_EXIT", row.exit},
                                {"STANDIN_COUNTER", counter},
                                {"STANDIN_EXIT_RUNS", row.asking_runs}});
        EXPECT_FALSE(report.timed_out);
        EXPECT_EQ(report.exit_status, row.status);
        if (*row.message == '\0') {
            EXPECT_TRUE(report.messages.empty());
        } else {
            ASSERT_EQ(report.messages.size(), 1u);
            EXPECT_EQ(report.messages[0].caption, "Demo");
            EXPECT_EQ(report.messages[0].text, row.message);
        }
        // The launcher waited for each start: all are recorded once it ended.
        total += row.starts;
        std::vector<RuntimeStart> starts = runtime_starts(total);
        ASSERT_EQ(starts.size(), total);
        for (size_t k = total - row.starts; k < total; ++k) {
            EXPECT_EQ(starts[k].command_line,
                      child_line(folder() / "jre" / "bin" / "javaw.exe", exe, "a \"b c\""));
            EXPECT_EQ(starts[k].current_folder, win());
            if (k > total - row.starts) {
                EXPECT_NE(starts[k].pid, starts[k - 1].pid);
            }
        }
    }
}

}  // namespace
}  // namespace rig
