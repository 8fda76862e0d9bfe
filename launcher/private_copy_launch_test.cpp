// The private runtime copy within whole launches: the child starts from the
// copy, and the copy's guard is held until then.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/config_ids.h"
#include "core/launch_state.h"
#include "core/text.h"
#include "launcher/launch_sequence.h"
#include "launcher/start_application.h"
#include "platform/fake/fake.h"
#include "runtime/private_copy.h"
#include "runtime/private_copy_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using namespace private_copy_fixture;

class PrivateCopyLaunchTest : public ::testing::Test {
   protected:
    void SetUp() override {
        fake::reset();
        reset_launch_state();
        fake::files().add_file(kJavaw, kJavawSize);
        g_state.runtime_exe_status = {0x20, kJavawSize, 0};
    }
    void TearDown() override { release_private_copy_guard(); }

    std::string prepare(const std::string& launcher_path) {
        return private_copy_fixture::prepare(1, launcher_path, kHome);
    }
    void configure(const std::string& launcher) {
        fake::process().module_file_name = launcher;
        fake::process().command_line = "\"" + launcher + "\"";
        fake::files().add_file(launcher, 100);
        fake::set_config(CFG_RUNTIME_DIR, kHome);
        fake::set_config(CFG_PRIVATE_RUNTIME_COPY, "true");
    }
};

// Two launchers on one home, the second one's clean-up running between the
// first one's copy and its start: the first copy is held open, so the
// clean-up cannot delete it and the first child starts from it.
TEST_F(PrivateCopyLaunchTest, AnotherLaunchersCleanUpCannotDeleteACopyBeforeItsChildStarts) {
    EXPECT_EQ(prepare("C:\\Apps\\demo.exe"), kCopy);
    const LaunchState first = g_state;

    reset_launch_state();
    g_state.runtime_exe_status = first.runtime_exe_status;
    fake::reset_call_log();
    EXPECT_EQ(prepare("C:\\Tools\\other.exe"), kFolder + "\\other.exe");
    // The first copy is guarded: its deletion fails (the second launcher's
    // sweep passes over its own).
    EXPECT_THAT(fake::calls_of("delete_file"), ElementsAre("delete_file " + kCopy));
    const LaunchState second = g_state;

    g_state = first;
    EXPECT_NE(start_application(), platform::kInvalidHandle);
    release_private_copy_guard();
    g_state = second;
    EXPECT_NE(start_application(), platform::kInvalidHandle);
    release_private_copy_guard();

    ASSERT_EQ(fake::process().children.size(), 2u);
    EXPECT_EQ(fake::process().children[0].image_path, kCopy);
    EXPECT_EQ(fake::process().children[1].image_path, kFolder + "\\other.exe");
    EXPECT_THAT(fake::files().open_guards, IsEmpty());
    // Now a running child's image keeps its copy.
    EXPECT_TRUE(fake::files().find(kCopy)->in_use);
}

TEST_F(PrivateCopyLaunchTest, TheChildStartsFromTheCopyAndTheGuardGoesRightAfter) {
    configure("C:\\Apps\\demo.exe");

    EXPECT_EQ(WinMain(fake::kMainModule, nullptr, "", 10), 0);

    ASSERT_EQ(fake::process().children.size(), 1u);
    EXPECT_EQ(fake::process().children[0].application, kCopy);
    EXPECT_EQ(fake::process().children[0].command_line,
              "\"" + kCopy + "\" -jar \"C:\\Apps\\demo.exe\"");
    EXPECT_THAT(fake::files().open_guards, IsEmpty());
    EXPECT_THAT(fake::message_boxes().shown, IsEmpty());
    // The guard was closed after the start, not before.
    const std::vector<std::string>& log = fake::calls();
    auto start = std::find_if(log.begin(), log.end(), [](const std::string& r) {
        return r.rfind("create_process", 0) == 0;
    });
    auto guard = std::find_if(log.begin(), log.end(), [](const std::string& r) {
        return r.rfind("open_file_guard", 0) == 0;
    });
    ASSERT_NE(start, log.end());
    ASSERT_NE(guard, log.end());
    EXPECT_LT(guard, start);
    EXPECT_EQ(fake::files().find(kCopy)->guards, 0);
}

TEST_F(PrivateCopyLaunchTest, ALauncherNameWithoutADotEndsInNoSuchFileOrDirectory) {
    configure("C:\\Apps\\demo");

    EXPECT_EQ(WinMain(fake::kMainModule, nullptr, "", 10), 1);

    // The copy is made under the bare name; the start looks for demo.com,
    // demo.exe, demo.bat and demo.cmd beside it and finds none.
    EXPECT_TRUE(fake::files().exists(kFolder + "\\demo"));
    EXPECT_THAT(fake::process().children, IsEmpty());
    ASSERT_EQ(fake::message_boxes().shown.size(), 1u);
    EXPECT_EQ(fake::message_boxes().shown[0].text,
              "Error occured while starting the application...\nNo such file or directory");
    EXPECT_THAT(fake::files().open_guards, IsEmpty());
}

}  // namespace
