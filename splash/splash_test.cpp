// show_splash against the fake platform: what it reads, what it creates and
// with which arguments, and how each failure ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "splash/splash_fixture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Runs show_splash and judges it by what it leaves behind: the ordered call log, the shared launch
// state and the message boxes shown. Each test stores its configuration entries first, because
// show_splash reads them while it runs. The order of the logged calls matters as well as their
// content, since a failing step must leave the later steps undone. Fixture set-up runs once per
// test, so a test that loops over cases resets both the fake world and the launch state before
// each case.
class ShowSplash : public SplashFixture {};

// The configuration reads, as "find_resource <module> 10 <id> <lang>" (the
// bitmap lookups, of type 2, are not among them).
std::vector<std::string> config_reads() { return fake::calls_of("find_resource null 10"); }

// The user-interface calls only, in order.
std::vector<std::string> ui_calls() {
    std::vector<std::string> out;
    for (const std::string& call : fake::calls()) {
        // rfind with position 0 is a prefix test. No name in this list is the start of another, so
        // a call is added at most once, and walking the log in the outer loop keeps the calls in
        // the order they were made.
        for (const char* op :
             {"create_window", "set_timer", "kill_timer", "load_image", "send_message",
              "get_window_rect", "get_system_metrics", "set_window_pos", "show_window",
              "update_window", "message_box"}) {
            if (call.rfind(op, 0) == 0) out.push_back(call);
        }
    }
    return out;
}

TEST_F(ShowSplash, WithSplashAndWaitOffReadsTwoFlagsAndMakesNothing) {
    // The child is still running, so leaving the loop at once is due to the two flags being off
    // and not to a child that has ended.
    start_child();
    EXPECT_EQ(show_splash(fake::kMainModule, 10), 1);
    EXPECT_THAT(config_reads(), ElementsAre("find_resource null 10 112 0x400",
                                            "find_resource null 10 104 0x400"));
    EXPECT_THAT(ui_calls(), IsEmpty());
    EXPECT_EQ(run_wait_loop(), 0u);
    EXPECT_THAT(fake::calls_of("get_message"), IsEmpty());
}

TEST_F(ShowSplash, WaitAloneStartsAWindowlessTimerAndReadsNoSplashSetting) {
    // The upper-case spelling counts as true, as the lower-case one does in the other tests.
    fake::set_config(CFG_WAIT_FOR_CHILD, "TRUE");
    fake::set_config(CFG_SPLASH_TIMEOUT, "5");  // present, but not to be read
    EXPECT_EQ(show_splash(fake::kMainModule, 10), 1);
    EXPECT_EQ(g_state.wait_for_child, 1);
    EXPECT_EQ(g_state.splash_visible, 0);
    EXPECT_THAT(config_reads(), ElementsAre("find_resource null 10 112 0x400",
                                            "find_resource null 10 104 0x400"));
    EXPECT_THAT(ui_calls(), ElementsAre("set_timer null 1 1000"));
    ASSERT_EQ(fake::ui().running_timers().size(), 1u);
    EXPECT_EQ(fake::ui().running_timers()[0]->callback, &splash_timer_tick);
    // A timer without a window does not keep the requested id 1: the system picks one. The state
    // must hold the id actually given, because stopping the timer needs it.
    EXPECT_EQ(g_state.splash_timer_id, fake::ui().running_timers()[0]->id);
}

TEST_F(ShowSplash, TimerThatCannotBeCreatedStopsSilently) {
    // With the wait alone, and with the splash (whose hidden window stays).
    for (bool splash : {false, true}) {
        SCOPED_TRACE(splash ? "splash" : "wait alone");
        fake::reset();
        reset_launch_state();
        fake::set_config(CFG_WAIT_FOR_CHILD, "true");
        if (splash) configure_splash("5", false, "Demo");
        // The first set_timer call fails. The steps after it, loading the image and showing the
        // window, must then not happen.
        fake::fail_call_of("set_timer", 1);
        EXPECT_EQ(show_splash(fake::kMainModule, 10), 0);
        EXPECT_THAT(fake::message_boxes().shown, IsEmpty());
        EXPECT_THAT(fake::calls_of("load_image"), IsEmpty());
        EXPECT_THAT(fake::calls_of("show_window"), IsEmpty());
        // The window is created before the timer, so with the splash on one window exists by the
        // time of the failure; the wait alone creates none.
        EXPECT_EQ(fake::ui().windows.size(), splash ? 1u : 0u);
    }
}

TEST_F(ShowSplash, SetsUpTheWindowWithTheseArgumentsInThisOrder) {
    fake::set_config(CFG_WAIT_FOR_CHILD, "true");
    configure_splash("30", true, "Demo Main");
    EXPECT_EQ(show_splash(fake::kMainModule, 3), 1);

    EXPECT_THAT(config_reads(), ElementsAre("find_resource null 10 112 0x400",
                                            "find_resource null 10 104 0x400",
                                            "find_resource null 10 107 0x400",
                                            "find_resource null 10 108 0x400",
                                            "find_resource null 10 105 0x400",
                                            "find_resource null 10 121 0x400"));
    // 1024 x 768 screen, 401 x 301 window: (1024 - 401) / 2, (768 - 301) / 2.
    EXPECT_THAT(ui_calls(),
                ElementsAre("create_window 0x20000 STATIC \"\" 0x8040000e 0 0 0x80000000 "
                            "0x80000000 main",
                            "set_timer win1 1 1000", "load_image main 106 0 0 0 0x40",
                            "send_message win1 0x172 0x0 0x5000", "get_window_rect win1",
                            "get_system_metrics 0", "get_system_metrics 1",
                            "set_window_pos win1 311 233 0 0 0x1", "show_window win1 3",
                            "update_window win1"));
    EXPECT_EQ(g_state.splash_countdown, 30);
    EXPECT_EQ(g_state.splash_timeout_error, 1);
    EXPECT_STREQ(g_state.window_text, "Demo Main");
    EXPECT_EQ(g_state.splash_window, fake::ui().windows[0].handle);
    EXPECT_EQ(g_state.splash_timer_id, 1u);

    const fake::Window& window = fake::ui().windows[0];
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(window.raised, 1);
    EXPECT_EQ(window.rect.left, 311);
    EXPECT_EQ(window.rect.top, 233);
    EXPECT_EQ(window.rect.right - window.rect.left, 401);
    EXPECT_EQ(window.rect.bottom - window.rect.top, 301);
}

TEST_F(ShowSplash, SplashSettingsMissingTakeTheirDefaults) {
    fake::set_config(CFG_SPLASH, "true");
    // The time-out is the one splash setting stored here because it has no default: without it
    // show_splash fails with a message.
    fake::set_config(CFG_SPLASH_TIMEOUT, "5");
    add_splash_image();
    EXPECT_EQ(show_splash(fake::kMainModule, 10), 1);
    EXPECT_EQ(g_state.wait_for_child, 0);
    EXPECT_EQ(g_state.splash_timeout_error, 0);
    EXPECT_STREQ(g_state.window_text, "");
    EXPECT_THAT(fake::message_boxes().shown, IsEmpty());
}

// One stored text and its expected outcome. A null message picks the accepted branch, where
// countdown is compared; in refused rows countdown is not looked at.
struct TimeoutCase {
    const char* stored;  // null: the entry is missing
    int32_t countdown;   // when accepted
    const char* message; // null: accepted
};

TEST_F(ShowSplash, TimeoutEntryIsAcceptedFromOneToNineHundred) {
    const char* const kCannotLoad = "Cannot load splash timeout property.";
    const char* const kInvalid = "Invalid splash timeout property.";
    // The number is read from the front: leading white space is skipped, one sign may stand
    // directly before the digits, and reading stops at the first other character. So "30 sec"
    // gives 30 and "1.5" gives 1, while "0x1E" gives 0 and "+ 5" has no digit right after its
    // sign, which is refused in the same way. The result must lie from 1 to 900.
    const TimeoutCase cases[] = {
        {"30", 30, nullptr},       {"  \t30", 30, nullptr},   {"+30", 30, nullptr},
        {"030", 30, nullptr},      {"30s", 30, nullptr},      {"30 sec", 30, nullptr},
        {"\n\v\f\r 7", 7, nullptr}, {"1.5", 1, nullptr},      {"1", 1, nullptr},
        {"900", 900, nullptr},     {"000000900", 900, nullptr},
        {"901", 0, kInvalid},      {"0", 0, kInvalid},        {"", 0, kInvalid},
        {"abc", 0, kInvalid},      {"0x1E", 0, kInvalid},     {"+ 5", 0, kInvalid},
        {"--5", 0, kInvalid},      {"-5", 0, kInvalid},       {"999999999", 0, kInvalid},
        // Ten characters do not fit the 10-byte text: never cut, read as
        // missing.
        {"0000000030", 0, kCannotLoad},
        {nullptr, 0, kCannotLoad},
    };
    for (const TimeoutCase& c : cases) {
        SCOPED_TRACE(c.stored == nullptr ? "(missing)" : c.stored);
        fake::reset();
        reset_launch_state();
        // The entries are set one by one because configure_splash stores a time-out every time,
        // which would rule out the missing case.
        fake::set_config(CFG_SPLASH, "true");
        if (c.stored != nullptr) fake::set_config(CFG_SPLASH_TIMEOUT, c.stored);
        add_splash_image();
        const int result = show_splash(fake::kMainModule, 10);
        if (c.message == nullptr) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(g_state.splash_countdown, c.countdown);
            EXPECT_THAT(fake::message_boxes().shown, IsEmpty());
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_THAT(message_texts(), ElementsAre(c.message));
            // Nothing is made and nothing later is read.
            EXPECT_THAT(fake::calls_of("create_window"), IsEmpty());
            EXPECT_THAT(fake::calls_of("set_timer"), IsEmpty());
            EXPECT_THAT(fake::calls_of("find_resource null 10 108"), IsEmpty());
        }
    }
}

TEST_F(ShowSplash, WindowTextFillingItsTextIsReadWholeAndALongerOneReadsAsMissing) {
    // 127 characters and the closing null fill 128 bytes exactly. The 128-character text further
    // down has no room for its null, so it reads as missing and, this setting being optional, the
    // launch goes on with an empty text.
    const std::string fits(127, 'w');
    configure_splash("5", false, fits);
    EXPECT_EQ(show_splash(fake::kMainModule, 10), 1);
    EXPECT_EQ(std::string(g_state.window_text), fits);

    fake::reset();
    reset_launch_state();
    configure_splash("5", false, fits + "w");
    EXPECT_EQ(show_splash(fake::kMainModule, 10), 1);
    EXPECT_THAT(fake::message_boxes().shown, IsEmpty());
    EXPECT_STREQ(g_state.window_text, "");
}

struct CentringCase {
    int screen_width, screen_height;
    int window_width, window_height;
    int x, y;
};

TEST_F(ShowSplash, CentresWithTruncationTowardZero) {
    // Integer division in C++ drops the fraction toward zero for negative room too, which rounding
    // down would not match. In the last row (640 - 3000) / 2 is -1180, and (480 - 2001) / 2 is
    // -1521 / 2, giving -760 and not -761. A negative corner is kept and not raised to 0.
    const CentringCase cases[] = {
        {1024, 768, 401, 301, 311, 233},    // odd room loses its half pixel
        {1024, 768, 1029, 773, -2, -2},     // 5 px too big: -5 / 2 is -2, not -3
        {1024, 768, 1030, 774, -3, -3},
        {1024, 768, 1024, 768, 0, 0},
        {800, 600, 200, 100, 300, 250},
        {640, 480, 3000, 2001, -1180, -760},
    };
    for (const CentringCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window_width << "x" << c.window_height << " on "
                                        << c.screen_width << "x" << c.screen_height);
        fake::reset();
        reset_launch_state();
        configure_splash("5", false, "");
        fake::ui().screen_width = c.screen_width;
        fake::ui().screen_height = c.screen_height;
        // This replaces the 401 by 301 size that configure_splash registered for the same image,
        // so it has to come after that call.
        fake::ui().image_sizes[fake::resources().images[SPLASH_BITMAP]] = {c.window_width,
                                                                             c.window_height};
        ASSERT_EQ(show_splash(fake::kMainModule, 10), 1);
        EXPECT_THAT(fake::calls_of("set_window_pos"),
                    ElementsAre("set_window_pos win1 " + std::to_string(c.x) + " " +
                                std::to_string(c.y) + " 0 0 0x1"));
        EXPECT_EQ(fake::ui().windows[0].rect.left, c.x);
        EXPECT_EQ(fake::ui().windows[0].rect.top, c.y);
    }
}

TEST_F(ShowSplash, MissingImageStopsTheTimerBeforeItsMessage) {
    configure_splash("5", false, "Demo");
    // configure_splash has just added an image; taking it away makes load_image the step that
    // fails, after the window and the timer exist.
    fake::resources().images.clear();
    // The user leaves the box open for five seconds; no tick may run in it,
    // or its first one would end the launcher's loop behind the message.
    size_t timers_while_open = 99;
    // The counter starts at 99, so finding 0 in it afterwards also proves that this callback ran.
    fake::message_boxes().while_open = [&](const fake::MessageBoxCall&) {
        timers_while_open = fake::ui().running_timers().size();
        fake::run_modal_loop(5);
        return 1;
    };
    EXPECT_EQ(show_splash(fake::kMainModule, 10), 0);
    EXPECT_THAT(message_texts(), ElementsAre("Cannot load splash screen."));
    EXPECT_EQ(timers_while_open, 0u);
    EXPECT_THAT(fake::ui().delivered, IsEmpty());
    EXPECT_EQ(fake::ui().boxes_closed_by_quit, 0);
    EXPECT_THAT(ui_calls(),
                ElementsAre("create_window 0x20000 STATIC \"\" 0x8040000e 0 0 0x80000000 "
                            "0x80000000 main",
                            "set_timer win1 1 1000", "load_image main 106 0 0 0 0x40",
                            "kill_timer win1 1", "message_box [corvanel] Cannot load splash "
                                                 "screen. 0x0"));
    // The window was never shown; it stays, hidden.
    EXPECT_FALSE(fake::ui().windows[0].visible);
}

TEST_F(ShowSplash, WindowThatCannotBeCreatedLeavesTheSequenceGoing) {
    configure_splash("2", false, "Demo");
    fake::ui().create_window_fails = true;
    void* child = start_child();
    EXPECT_EQ(show_splash(fake::kMainModule, 10), 1);
    EXPECT_EQ(g_state.splash_window, nullptr);
    // The timer runs without a window, under the id the system gives.
    EXPECT_THAT(fake::calls_of("set_timer"), ElementsAre("set_timer null 1 1000"));
    ASSERT_EQ(fake::ui().running_timers().size(), 1u);
    // The id is copied before the loop because the state's own copy goes back to 0 once the timer
    // is stopped.
    const uintptr_t timer_id = g_state.splash_timer_id;
    EXPECT_EQ(timer_id, fake::ui().running_timers()[0]->id);
    EXPECT_THAT(fake::calls_of("show_window"), ElementsAre("show_window null 10"));

    // The countdown still ends the splash on tick 3; the child still runs.
    EXPECT_EQ(run_wait_loop(), 259u);
    // Ticks 1 and 2 take the countdown from 2 to 0; tick 3 finds it at 0, hides the splash and,
    // with no wait configured, ends the loop.
    EXPECT_EQ(fake::ui().tick, 3u);
    EXPECT_EQ(tick_of("show_window null 0"), 3);
    EXPECT_THAT(fake::calls_of("kill_timer"),
                ElementsAre("kill_timer null " + std::to_string(timer_id)));
    EXPECT_TRUE(fake::ui().running_timers().empty());
    EXPECT_FALSE(fake::child_of(child)->ended);
}

}  // namespace
