// Restart on request in whole launches on the fake platform: which statuses
// start the application again, how often, with which command line, and how
// the launch ends, in both flavours.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_ids.h"
#include "core/messages.h"
#include "launcher/flavours.h"
#include "launcher/image/host.h"
#include "launcher/launch_fixture.h"
#include "platform/fake/fake_ui.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

const char kJavaw[] = "C:\\Apps\\jre\\bin\\javaw.exe";
const char kJava[] = "C:\\Apps\\jre\\bin\\java.exe";
const char kLimitBox[] =
    "[Demo] The application asked to be started again too many times in a row.";
constexpr uint32_t kAsk = 42;  // the packed restart_exit_code of the table

enum class Run { gui_wait, gui_no_wait, gui_splash_wait, gui_splash_no_wait, console };

struct RestartCase {
    const char* name;
    Run run;
    const char* exit_code;  // restart_exit_code; null leaves it out
    const char* limit;      // restart_limit; null leaves it out
    std::vector<uint32_t> statuses;  // the children's, in order
    // Expected.
    size_t starts;
    uint32_t status;
    std::vector<std::string> boxes;  // the GUI's boxes, or the console's lines as boxes
};

const std::vector<uint32_t> kAskForever(200, kAsk);

// clang-format off
const RestartCase kCases[] = {
    {"asked_once_then_success", Run::gui_wait, "42", nullptr, {kAsk, 0}, 2, 0, {}},
    {"asked_then_another_status", Run::gui_wait, "42", nullptr, {kAsk, kAsk, 3}, 3, 3, {}},
    {"asked_for_ever_stops_after_the_default_5", Run::gui_wait, "42", nullptr, kAskForever,
        6, 1, {kLimitBox}},
    {"limit_2", Run::gui_wait, "42", "2", kAskForever, 3, 1, {kLimitBox}},
    {"limit_2_reached_exactly_then_success", Run::gui_wait, "42", "2", {kAsk, kAsk, 0},
        3, 0, {}},
    {"limit_0_never_restarts", Run::gui_wait, "42", "0", {kAsk, 0}, 1, 1, {kLimitBox}},
    {"limit_100", Run::gui_wait, "42", "100", kAskForever, 101, 1, {kLimitBox}},
    {"another_status_is_returned_at_once", Run::gui_wait, "42", nullptr, {7, 0}, 1, 7, {}},
    {"status_0_is_returned_at_once", Run::gui_wait, "42", nullptr, {0, kAsk}, 1, 0, {}},
    {"no_restart_entry", Run::gui_wait, nullptr, "3", {kAsk, 0}, 1, kAsk, {}},
    {"code_1_by_hand_counts_as_missing", Run::gui_wait, "1", nullptr, {1, 0}, 1, 1, {}},
    {"code_259_by_hand_counts_as_missing", Run::gui_wait, "259", nullptr, {259, 0}, 1, 259, {}},
    {"code_not_a_number_counts_as_missing", Run::gui_wait, "x42", nullptr, {kAsk, 0}, 1, kAsk, {}},
    {"limit_over_100_by_hand_is_the_default", Run::gui_wait, "42", "500", kAskForever,
        6, 1, {kLimitBox}},
    {"negative_limit_by_hand_is_the_default", Run::gui_wait, "42", "-1", kAskForever,
        6, 1, {kLimitBox}},
    // Without the wait the launcher is not there to start it again, even
    // when the child ends while the splash is still up.
    {"no_wait_no_restart", Run::gui_no_wait, "42", nullptr, {kAsk, 0}, 1, 0, {}},
    {"splash_without_wait_no_restart", Run::gui_splash_no_wait, "42", nullptr, {kAsk, 0},
        1, kAsk, {}},
    {"splash_with_wait", Run::gui_splash_wait, "42", nullptr, {kAsk, kAsk, 0}, 3, 0, {}},
    {"console_asked_once_then_success", Run::console, "42", nullptr, {kAsk, 0}, 2, 0, {}},
    {"console_asked_for_ever", Run::console, "42", "1", kAskForever, 2, 1, {kLimitBox}},
    {"console_another_status", Run::console, "42", nullptr, {9}, 1, 9, {}},
};
// clang-format on

class Restart : public LaunchFixture, public ::testing::WithParamInterface<RestartCase> {
   protected:
    void TearDown() override {
        use_flavour(kGuiFlavour);
        LaunchFixture::TearDown();
    }
};

// The console's lines on standard error in the boxes' form.
std::vector<std::string> reports() {
    std::vector<std::string> out = boxes();
    const std::string& lines = fake::console().standard_error;
    for (size_t at = 0; at < lines.size();) {
        const size_t end = lines.find("\r\n", at);
        const std::string line = lines.substr(at, end - at);
        const size_t colon = line.find(": ");
        out.push_back("[" + line.substr(0, colon) + "] " + line.substr(colon + 2));
        at = end == std::string::npos ? lines.size() : end + 2;
    }
    return out;
}

void world(Run run) {
    fake::set_config(CFG_MESSAGE_TITLE, "Demo");
    fake::set_config(CFG_RUNTIME_DIR, "jre");
    fake::set_config(CFG_RUNTIME_OPTIONS, "-Xmx64m");
    bundle_runtime();
    fake::files().add_file(kJava, 40000);
    if (run == Run::gui_wait || run == Run::gui_splash_wait)
        fake::set_config(CFG_WAIT_FOR_CHILD, "true");
    if (run == Run::console) use_flavour(kConsoleFlavour);
    if (run == Run::gui_splash_wait || run == Run::gui_splash_no_wait) {
        fake::set_config(CFG_SPLASH, "true");
        fake::set_config(CFG_SPLASH_TIMEOUT, "10");
        void* image = reinterpret_cast<void*>(0x5000);
        fake::resources().images[SPLASH_BITMAP] = image;
        fake::ui().image_sizes[image] = {300, 200};
    }
}

TEST_P(Restart, StartsAgainAsAskedAndEndsAsScripted) {
    const RestartCase& c = GetParam();
    world(c.run);
    if (c.exit_code) fake::set_config(CFG_RESTART_EXIT_CODE, c.exit_code);
    if (c.limit) fake::set_config(CFG_RESTART_LIMIT, c.limit);
    fake::process().exit_statuses = c.statuses;

    EXPECT_EQ(launch("\"C:\\Apps\\demo.exe\" a \"b c\""), c.status);

    EXPECT_EQ(reports(), c.boxes);
    const auto& children = fake::process().children;
    ASSERT_EQ(children.size(), c.starts);
    const std::string exe = c.run == Run::console ? kJava : kJavaw;
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(i);
        // Each start the same, from the same folder; every child but the
        // last has ended and its handle is closed before the next starts.
        EXPECT_EQ(children[i].command_line,
                  "\"" + exe + "\" -Xmx64m -jar \"C:\\Apps\\demo.exe\" a \"b c\"");
        EXPECT_EQ(children[i].current_dir, children[0].current_dir);
        EXPECT_TRUE(children[i].thread_closed);
        EXPECT_EQ(children[i].process_closed, i + 1 < children.size());
    }
    // The splash shows once and is down before the second start.
    if (c.run == Run::gui_splash_wait) {
        EXPECT_THAT(fake::calls_of("show_window"),
                    ElementsAre("show_window win1 10", "show_window win1 0"));
    }
    // A GUI wait leaves no timer behind.
    EXPECT_TRUE(fake::ui().running_timers().empty());
}

INSTANTIATE_TEST_SUITE_P(RestartOnRequest, Restart, ::testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RestartCase>& info) {
                             return std::string(info.param.name);
                         });

class RestartFailures : public LaunchFixture {
   protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        world(Run::gui_wait);
        fake::set_config(CFG_RESTART_EXIT_CODE, "42");
        fake::process().exit_statuses = {kAsk, kAsk, 0};
    }
};

// A start that fails on a restart is reported as the first start's failure
// is, and ends the launch with status 1.
TEST_F(RestartFailures, ASecondStartThatFailsGivesTheStartMessage) {
    fake::fail_call_of("create_process", 2, false, 5);
    EXPECT_EQ(launch(), 1u);
    EXPECT_THAT(boxes(), ElementsAre("[Demo] Error occured while starting the application...\n"
                                     "Permission denied"));
    EXPECT_EQ(fake::process().children.size(), 1u);
    EXPECT_EQ(fake::calls_of("create_process").size(), 2u);
    EXPECT_TRUE(fake::ui().running_timers().empty());
}

// The wait's timer that cannot be set again: no second start, the wait's
// message, status 1.
TEST_F(RestartFailures, ATimerThatCannotBeSetAgainStartsNothing) {
    fake::fail_call_of("set_timer", 2);
    EXPECT_EQ(launch(), 1u);
    EXPECT_THAT(boxes(), ElementsAre("[Demo] Cannot wait for the application to end."));
    EXPECT_EQ(fake::process().children.size(), 1u);
}

// The decision log has a line for each restart, and the final status.
TEST_F(RestartFailures, TheDecisionLogRecordsEachRestart) {
    fake::files().environment["CORVANEL_LOG"] = "C:\\restart.log";
    EXPECT_EQ(launch(), 0u);
    const fake::Entry* log = fake::files().find("C:\\restart.log");
    ASSERT_NE(log, nullptr);
    const std::string& text = log->content;
    const size_t first = text.find("\nrestart 1\r\n");
    const size_t second = text.find("\nrestart 2\r\n");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_LT(first, second);
    EXPECT_EQ(text.find("\nrestart 3"), std::string::npos);
    EXPECT_NE(text.find("launcher exit status: 0\r\n", second), std::string::npos);
    // Each start logs its command line and "started".
    size_t starts = 0;
    for (size_t at = text.find("started\r\n"); at != std::string::npos;
         at = text.find("started\r\n", at + 1))
        ++starts;
    EXPECT_EQ(starts, 3u);
}

// A restarted application holds the single instance's identity as the
// first one did: each start gets it, with the instance folder on its line.
TEST_F(RestartFailures, EachRestartedApplicationGetsTheSingleInstanceIdentity) {
    fake::set_config(CFG_SINGLE_INSTANCE, "session");
    fake::set_config(CFG_SINGLE_INSTANCE_NAME, "Demo");
    fake::files().environment["LOCALAPPDATA"] = "C:\\Local";
    fake::files().add_folder("C:\\Local");
    EXPECT_EQ(launch(), 0u);
    const auto& children = fake::process().children;
    ASSERT_EQ(children.size(), 3u);
    const auto& duplicated = fake::instance().duplicated;
    ASSERT_EQ(duplicated.size(), 3u);
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(duplicated[i].process, children[i].process);
        EXPECT_NE(children[i].command_line.find("-Dcorvanel.instance.dir="), std::string::npos);
        EXPECT_EQ(children[i].command_line, children[0].command_line);
    }
}

}  // namespace
