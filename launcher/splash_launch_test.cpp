// The splash and the wait inside whole launches on the fake platform: where
// they sit in the sequence, and that no tick runs inside a start-up failure
// message.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "config/config_ids.h"
#include "launcher/launch_fixture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class SplashLaunch : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        bundle_runtime();
        fake::set_config(CFG_RUNTIME_DIR, "C:\\Apps\\jre");
        fake::set_config(CFG_MESSAGE_TITLE, "Demo");
    }

    void splash_on(const std::string& timeout = "5") {
        fake::set_config(CFG_SPLASH, "true");
        fake::set_config(CFG_SPLASH_TIMEOUT, timeout);
        fake::set_config(CFG_SPLASH_WINDOW_TEXT, "Demo Main");
        void* image = reinterpret_cast<void*>(0x5000);
        fake::resources().images[SPLASH_BITMAP] = image;
        fake::ui().image_sizes[image] = {300, 200};
    }

    // The user keeps every message box open for five seconds.
    void hold_boxes() {
        fake::message_boxes().while_open = [](const fake::MessageBoxCall&) {
            fake::run_modal_loop(5);
            return 1;
        };
    }

    static size_t position_of(const std::string& prefix) {
        const auto& log = fake::calls();
        auto found = std::find_if(log.begin(), log.end(), [&](const std::string& call) {
            return call.rfind(prefix, 0) == 0;
        });
        EXPECT_NE(found, log.end()) << prefix;
        return static_cast<size_t>(found - log.begin());
    }
};

TEST_F(SplashLaunch, SplashComesUpBeforeTheStartAndTheStatusIsTheChilds) {
    splash_on();
    fake::set_config(CFG_WAIT_FOR_CHILD, "true");
    fake::ui().at_tick(2, [] { fake::ui().add_window("Demo Main"); });
    fake::ui().at_tick(6, [] {
        fake::Child& child = fake::process().children.at(0);
        child.ended = true;
        child.exit_status = 5;
    });
    EXPECT_EQ(launch(), 5u);

    EXPECT_THAT(boxes(), IsEmpty());
    // The splash's reads go through the main module, after the preparation's;
    // the status 5 may ask for a restart, whose entry is read last.
    std::vector<std::string> reads = config_reads();
    ASSERT_GE(reads.size(), 7u);
    EXPECT_THAT(std::vector<std::string>(reads.end() - 7, reads.end()),
                ElementsAre("null 112", "null 104", "null 107", "null 108", "null 105",
                            "null 121", "null 126"));
    EXPECT_THAT(fake::calls_of("load_image"), ElementsAre("load_image main 106 0 0 0 0x40"));
    EXPECT_THAT(fake::calls_of("show_window"),
                ElementsAre("show_window win1 10", "show_window win1 0"));
    // The window is up and the configuration module released before the
    // child starts; the loop runs after it.
    EXPECT_LT(position_of("update_window win1"), position_of("free_library"));
    EXPECT_LT(position_of("free_library"), position_of("create_process"));
    EXPECT_LT(position_of("create_process"), position_of("get_message"));
    EXPECT_EQ(fake::ui().tick, 6u);
}

TEST_F(SplashLaunch, NoTickRunsInsideTheFailedStartMessage) {
    // With the splash (whose countdown would go on behind the box, and whose
    // end would close it) and with the wait alone (which would poll the
    // launcher's own process).
    for (bool splash : {true, false}) {
        SCOPED_TRACE(splash ? "splash" : "wait alone");
        SetUp();
        if (splash) splash_on("1");
        if (!splash) fake::set_config(CFG_WAIT_FOR_CHILD, "true");
        fake::files().find("C:\\Apps\\jre\\bin\\javaw.exe")->not_executable = true;
        hold_boxes();

        EXPECT_EQ(launch(), 1u);
        EXPECT_THAT(boxes(), ElementsAre("[Demo] Error occured while starting the "
                                         "application...\nExec format error"));
        EXPECT_THAT(fake::ui().delivered, IsEmpty());
        EXPECT_EQ(fake::ui().boxes_closed_by_quit, 0);
        EXPECT_THAT(fake::calls_of("get_exit_code_process"), IsEmpty());
        EXPECT_LT(position_of("kill_timer"), position_of("message_box"));
        EXPECT_TRUE(fake::ui().running_timers().empty());
    }
}

TEST_F(SplashLaunch, SplashFailuresEndWithStatusOneBeforeTheStart) {
    struct Case {
        const char* name;
        const char* timeout;  // null: missing
        bool image;
        const char* message;  // null: none
    };
    const Case cases[] = {
        {"timeout missing", nullptr, true, "[Demo] Cannot load splash timeout property."},
        {"timeout 901", "901", true, "[Demo] Invalid splash timeout property."},
        {"image missing", "5", false, "[Demo] Cannot load splash screen."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        splash_on(c.timeout == nullptr ? "" : c.timeout);
        if (c.timeout == nullptr) fake::remove_config(CFG_SPLASH_TIMEOUT);
        if (!c.image) fake::resources().images.clear();
        hold_boxes();

        EXPECT_EQ(launch(), 1u);
        EXPECT_THAT(boxes(), ElementsAre(c.message));
        EXPECT_THAT(fake::process().children, IsEmpty());
        EXPECT_THAT(fake::ui().delivered, IsEmpty());
        EXPECT_TRUE(fake::ui().running_timers().empty());
    }
}

TEST_F(SplashLaunch, TimerFailureEndsWithStatusOneAndNoMessage) {
    splash_on();
    fake::fail_call_of("set_timer", 1);
    EXPECT_EQ(launch(), 1u);
    EXPECT_THAT(boxes(), IsEmpty());
    EXPECT_THAT(fake::process().children, IsEmpty());
}

}  // namespace
