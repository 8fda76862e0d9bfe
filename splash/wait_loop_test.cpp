// The wait loop over the scripted clock: when the splash hides, when the
// loop ends and with which status, how often windows are enumerated.
#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "splash/splash_fixture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Plays scripted ticks through run_wait_loop and reads the outcome back from the call log, where
// the number of timer messages dispatched so far gives the tick. A test stores its configuration,
// starts a child, books events for given ticks, then calls show_splash and run_wait_loop.
// show_splash has to succeed first, since it sets the flags and the timer that the loop depends
// on. The child has to be in the launch state before the first tick, since every tick polls it.
const char kTimedOut[] = "Could not start the application, operation timed out.";
// Ticks are counted from 1, so 0 is free to mean that the event is not booked at all.
constexpr uint32_t kNever = 0;

// One scripted run: what is configured, what happens on which tick, and the outcome. A splash that
// no window or child ends early is hidden on tick timeout + 1, because the ticks up to timeout
// count down and the next one finds the count at 0.
struct TimelineCase {
    const char* name;
    int timeout;              // 0: splash off
    const char* window_text;  // "" leaves the entry out
    bool timeout_error;
    bool wait;
    uint32_t window_at;  // a window titled `title` opens just before this tick
    const char* title;
    uint32_t child_ends_at;
    uint32_t child_status;
    // Expected.
    int hidden_on;  // -1: never hidden
    // One for each tick that counts down with a window text set, so never more than timeout. With
    // a time-out of 3 and the window opening on tick 4 it is 3: the fourth tick hides the splash
    // without looking.
    size_t enumerations;
    uint32_t loop_ends_on;
    bool timeout_message;
    uint32_t status;
};

// clang-format off
const TimelineCase kTimeline[] = {
    // name, T, text, error, wait, window at, title, child ends at, status,
    //   hidden on, enumerations, loop ends on, message, exit status
    {"T1_no_window_hides_on_tick_2", 1, "Demo", false, false, kNever, "", kNever, 0,
        2, 1, 2, false, 259},
    {"window_on_tick_3_of_5", 5, "Demo", false, false, 3, "Demo Main", kNever, 0,
        3, 3, 3, false, 259},
    {"window_on_tick_T", 4, "Demo", false, false, 4, "The Demo", kNever, 0,
        4, 4, 4, false, 259},
    {"window_already_open_hides_on_tick_1", 5, "Demo", false, false, 1, "Demo", kNever, 0,
        1, 1, 1, false, 259},
    {"window_after_tick_T_is_not_looked_for", 3, "Demo", false, false, 4, "Demo", kNever, 0,
        4, 3, 4, false, 259},
    {"window_after_tick_T_with_error_gives_the_message", 3, "Demo", true, false, 4, "Demo",
        kNever, 0, 4, 3, 4, true, 259},
    {"no_window_text_with_error_only_hides", 2, "", true, false, 2, "Demo", kNever, 0,
        3, 0, 3, false, 259},
    {"timeout_message_then_259", 2, "Demo", true, false, kNever, "", kNever, 0,
        3, 2, 3, true, 259},
    {"timeout_message_ends_the_wait_too", 2, "Demo", true, true, kNever, "", kNever, 0,
        3, 2, 3, true, 259},
    {"runtime_error_window_ends_the_splash", 5, "Demo", false, false, 2,
        "Java Virtual Machine Launcher", kNever, 0, 2, 2, 2, false, 259},
    {"other_letter_case_does_not_match", 2, "Demo", false, false, 1, "DEMO demo", kNever, 0,
        3, 2, 3, false, 259},
    {"child_ends_while_splash_is_up", 10, "Demo", false, false, kNever, "", 4, 3,
        -1, 4, 4, false, 3},
    {"child_ends_before_the_first_tick", 10, "Demo", false, true, kNever, "", 1, 1,
        -1, 1, 1, false, 1},
    {"wait_alone_gives_the_childs_status", 0, "", false, true, kNever, "", 3, 3,
        -1, 0, 3, false, 3},
    {"wait_alone_keeps_all_32_bits", 0, "", false, true, kNever, "", 2, 0xFFFFFFFF,
        -1, 0, 2, false, 0xFFFFFFFF},
    {"wait_alone_child_ending_with_259", 0, "", false, true, kNever, "", 4, 259,
        -1, 0, 4, false, 259},
    {"splash_and_wait_stay_until_the_child_ends", 2, "Demo", false, true, 1, "Demo", 6, 5,
        1, 1, 6, false, 5},
    {"splash_and_wait_after_timeout", 2, "", false, true, kNever, "", 7, 0,
        3, 0, 7, false, 0},
    {"splash_child_ending_with_259", 9, "Demo", false, false, kNever, "", 2, 259,
        -1, 2, 2, false, 259},
};
// clang-format on

class Timeline : public SplashFixture, public ::testing::WithParamInterface<TimelineCase> {};

TEST_P(Timeline, EndsAsScripted) {
    const TimelineCase& c = GetParam();
    if (c.wait) fake::set_config(CFG_WAIT_FOR_CHILD, "true");
    if (c.timeout != 0) configure_splash(std::to_string(c.timeout), c.timeout_error, c.window_text);
    // A window that never matches is always present, so every enumeration also meets a title it
    // must pass over.
    fake::ui().add_window("Program Manager");
    if (c.window_at != kNever) {
        const std::string title = c.title;
        fake::ui().at_tick(c.window_at, [title] { fake::ui().add_window(title); });
    }
    void* child = start_child();
    if (c.child_ends_at != kNever) end_child_at(c.child_ends_at, child, c.child_status);

    // While the time-out message is open no tick may run.
    size_t timers_while_open = 99;
    fake::message_boxes().while_open = [&](const fake::MessageBoxCall&) {
        timers_while_open = fake::ui().running_timers().size();
        fake::run_modal_loop(3);
        return 1;
    };

    ASSERT_EQ(show_splash(fake::kMainModule, 10), 1);
    EXPECT_EQ(run_wait_loop(), c.status);

    // With the splash off no window is made and no hiding call is logged, so tick_of gives -1, the
    // expected value in those rows.
    const std::string splash_window = c.timeout != 0 ? "win1" : "null";
    EXPECT_EQ(tick_of("show_window " + splash_window + " 0"), c.hidden_on);
    EXPECT_EQ(fake::calls_of("enum_windows").size(), c.enumerations);
    // The user keeps the time-out message open for three ticks of the clock.
    EXPECT_EQ(fake::ui().tick, c.loop_ends_on + (c.timeout_message ? 3 : 0))
        << "the loop ran on after its end";
    // The time-out path can post the quit request twice on one tick, once after the message and
    // once after the poll; tick_of takes the first.
    EXPECT_EQ(tick_of("post_quit_message 0"), static_cast<int>(c.loop_ends_on));
    if (c.timeout_message) {
        EXPECT_THAT(message_texts(), ElementsAre(kTimedOut));
        EXPECT_EQ(timers_while_open, 0u);
    } else {
        EXPECT_THAT(message_texts(), IsEmpty());
    }
    // Every tick ran in the loop itself, never inside a box, and polled the
    // child once.
    for (const fake::DeliveredTick& tick : fake::ui().delivered) EXPECT_FALSE(tick.in_modal);
    EXPECT_EQ(fake::calls_of("get_exit_code_process").size(), c.loop_ends_on);
    EXPECT_TRUE(fake::ui().running_timers().empty());
    // The child is never touched but for the polls.
    EXPECT_EQ(fake::child_of(child)->ended, c.child_ends_at != kNever);
    EXPECT_FALSE(fake::child_of(child)->process_closed);
}

INSTANTIATE_TEST_SUITE_P(WaitLoop, Timeline, ::testing::ValuesIn(kTimeline),
                         [](const testing::TestParamInfo<TimelineCase>& info) {
                             // GoogleTest requires these names to be unique within the suite and
                             // made of letters, digits and underscores, so a new row needs such a
                             // name.
                             return std::string(info.param.name);
                         });

class WaitLoop : public SplashFixture {};

TEST_F(WaitLoop, EachTickMakesTheseCallsInThisOrder) {
    configure_splash("3", false, "Demo");
    void* child = start_child();
    const std::string handle = fake::hex(reinterpret_cast<uintptr_t>(child));
    ASSERT_EQ(show_splash(fake::kMainModule, 10), 1);
    fake::ui().at_tick(2, [] { fake::ui().add_window("Demo"); });
    // The log already holds the calls of show_splash; its length now marks where the loop's own
    // calls begin.
    const size_t set_up = fake::calls().size();
    EXPECT_EQ(run_wait_loop(), 259u);
    const std::vector<std::string> loop(fake::calls().begin() + set_up, fake::calls().end());
    // Each enumeration reads every top-level window's title into 128 bytes,
    // the splash's own included; the match on tick 2 hides the splash, and
    // with no wait the same tick ends the loop.
    EXPECT_THAT(loop, ElementsAre("get_message", "translate_message",
                                  "dispatch_message timer win1 1", "enum_windows 0",
                                  "get_window_text win1 128", "process_has_ended " + handle,
                                  "get_exit_code_process " + handle,
                                  //
                                  "get_message", "translate_message",
                                  "dispatch_message timer win1 1", "enum_windows 0",
                                  "get_window_text win1 128", "get_window_text app1 128",
                                  "show_window win1 0", "process_has_ended " + handle,
                                  "get_exit_code_process " + handle, "kill_timer win1 1",
                                  "post_quit_message 0",
                                  //
                                  "get_message"));
    // Tick 1 takes the countdown from 3 to 2 and tick 2 takes it to 1. The match on tick 2 comes
    // after that decrement and leaves the count where it is.
    EXPECT_EQ(g_state.splash_countdown, 1);
    EXPECT_FALSE(fake::ui().windows[0].visible);
}

TEST_F(WaitLoop, WindowTitleIsSeenOnlyInItsFirst127Characters) {
    struct Case {
        size_t padding;  // characters before "Demo"
        int hidden_on;
    };
    // 123 + 4 = 127 characters fit; one more and only "Dem" is seen.
    for (const Case& c : {Case{123, 1}, Case{124, 3}}) {
        SCOPED_TRACE(c.padding);
        fake::reset();
        reset_launch_state();
        configure_splash("2", false, "Demo");
        // With padding 123 the match comes on tick 1. With 124 the title as read ends in "Dem",
        // nothing matches, and the splash stays until the countdown of 2 has run out, on tick 3.
        fake::ui().add_window(std::string(c.padding, 'x') + "Demo");
        start_child();
        ASSERT_EQ(show_splash(fake::kMainModule, 10), 1);
        EXPECT_EQ(run_wait_loop(), 259u);
        EXPECT_EQ(tick_of("show_window win1 0"), c.hidden_on);
    }
}

TEST_F(WaitLoop, EveryWindowIsVisitedAndAnUnreadableTitleIsSkipped) {
    configure_splash("5", false, "Demo");
    void* unreadable = fake::ui().add_window("Demo");
    // Its title would match if it could be read. Reading gives 0, and match_app_window returns 1
    // without comparing, so the enumeration goes on to the next window.
    fake::ui().other(unreadable)->unreadable = true;
    fake::ui().add_window("Demo one");
    fake::ui().add_window("Demo two");
    start_child();
    ASSERT_EQ(show_splash(fake::kMainModule, 10), 1);
    EXPECT_EQ(run_wait_loop(), 259u);
    EXPECT_EQ(fake::ui().tick, 1u);
    EXPECT_THAT(fake::calls_of("get_window_text"),
                ElementsAre("get_window_text win1 128", "get_window_text app1 128",
                            "get_window_text app2 128", "get_window_text app3 128"));
    // The second match only hides the splash again.
    EXPECT_THAT(fake::calls_of("show_window win1 0"),
                ElementsAre("show_window win1 0", "show_window win1 0"));
}

TEST_F(WaitLoop, TitleThatChangesOnATickEndsTheSplashOnThatTick) {
    configure_splash("9", false, "Demo - Main");
    void* window = fake::ui().add_window("Demo - Loading");
    // Titles are read afresh on every enumeration, so a window that first shows another title is
    // still found once it changes. "Demo - Loading" does not contain "Demo - Main", so ticks 1 to
    // 3 do not match.
    fake::ui().at_tick(4, [window] { fake::ui().other(window)->title = "Demo - Main"; });
    start_child();
    ASSERT_EQ(show_splash(fake::kMainModule, 10), 1);
    EXPECT_EQ(run_wait_loop(), 259u);
    EXPECT_EQ(tick_of("show_window win1 0"), 4);
    // Four ticks have counted down: 9 - 4 = 5.
    EXPECT_EQ(g_state.splash_countdown, 5);
}

TEST_F(WaitLoop, TimeoutMessageGivesTheStatusReadAfterItCloses) {
    // The child ends while the user reads the message; the box stays open
    // three seconds and no tick runs in it.
    fake::set_config(CFG_WAIT_FOR_CHILD, "true");
    configure_splash("1", true, "Demo");
    void* child = start_child();
    fake::message_boxes().while_open = [child](const fake::MessageBoxCall&) {
        end_child(child, 7);
        fake::run_modal_loop(3);
        return 1;
    };
    ASSERT_EQ(show_splash(fake::kMainModule, 10), 1);
    // The quit request is posted right after the box closes, but the tick still goes on to poll
    // the child, and the loop returns the stored status only after that. So the result is 7 and
    // not the 259 read on tick 1.
    EXPECT_EQ(run_wait_loop(), 7u);
    EXPECT_THAT(message_texts(), ElementsAre(kTimedOut));
    // Tick 1 takes the countdown from 1 to 0 and tick 2 shows the message; the three seconds in
    // the box add no tick.
    EXPECT_THAT(fake::ui().delivered.size(), 2u);
    EXPECT_EQ(fake::ui().boxes_closed_by_quit, 0);
    // The timer stops before the message; the poll comes after it.
    EXPECT_THAT(calls_during(2, "kill_timer"), ElementsAre("kill_timer win1 1"));
    const auto& log = fake::calls();
    const auto kill = std::find(log.begin(), log.end(), "kill_timer win1 1");
    const auto box = std::find_if(log.begin(), log.end(), [](const std::string& call) {
        return call.rfind("message_box", 0) == 0;
    });
    // The search starts at the box because tick 1 logged an identical poll before it. If no box
    // were logged, box would be the end of the log and the last check below would fail.
    const auto poll = std::find(box, log.end(), "get_exit_code_process " +
                                                     fake::hex(reinterpret_cast<uintptr_t>(child)));
    EXPECT_LT(kill, box);
    EXPECT_NE(poll, log.end());
}

TEST_F(WaitLoop, FailedStatusQueryKeepsTheLastStatus) {
    fake::set_config(CFG_WAIT_FOR_CHILD, "true");
    void* child = start_child();
    ASSERT_EQ(show_splash(fake::kMainModule, 10), 1);
    // Tick 1 reads 259; tick 2's query fails, keeping 259, so the wait goes
    // on; tick 3 sees the end.
    fake::fail_call_of("get_exit_code_process", 2);
    end_child_at(3, child, 4);
    EXPECT_EQ(run_wait_loop(), 4u);
    // Ending on tick 3 shows that the failed query on tick 2 was not taken for the end of the
    // child: the stored 259 stayed, and the child was not yet signalled as ended.
    EXPECT_EQ(fake::ui().tick, 3u);
}

TEST_F(WaitLoop, WindowlessTimerIsStoppedUnderTheIdTheSystemGave) {
    fake::set_config(CFG_WAIT_FOR_CHILD, "true");
    void* child = start_child();
    ASSERT_EQ(show_splash(fake::kMainModule, 10), 1);
    const uintptr_t id = g_state.splash_timer_id;
    // The system's id differs from the 1 that was asked for, so a stop under id 1 would miss this
    // timer.
    EXPECT_NE(id, 1u);
    end_child_at(2, child, 0);
    EXPECT_EQ(run_wait_loop(), 0u);
    EXPECT_THAT(fake::calls_of("kill_timer"), ElementsAre("kill_timer null " + std::to_string(id)));
    EXPECT_THAT(fake::calls_of("dispatch_message"),
                ElementsAre("dispatch_message timer null " + std::to_string(id),
                            "dispatch_message timer null " + std::to_string(id)));
    EXPECT_EQ(g_state.splash_timer_id, 0u);
}

TEST_F(WaitLoop, StopSplashTimerStopsItOnceAndThenDoesNothing) {
    configure_splash("5", false, "Demo");
    ASSERT_EQ(show_splash(fake::kMainModule, 10), 1);
    stop_splash_timer();
    // Stopping twice happens in real use: without a wait, the time-out message stops the timer
    // first and the same tick then calls stop_splash_timer again. The second call must not reach
    // the platform.
    stop_splash_timer();
    EXPECT_THAT(fake::calls_of("kill_timer"), ElementsAre("kill_timer win1 1"));
    EXPECT_TRUE(fake::ui().running_timers().empty());
}

// splash_hand_over: the runtime's own splash (a window of class JavaSplash)
// closes the launcher's, as the application's window does; nothing else of
// the timeline changes.
TEST_F(WaitLoop, HandsOverToTheRuntimesSplash) {
    struct Case {
        const char* what;
        bool hand_over;
        const char* window_text;
        uint32_t window_at;
        const char* title;
        const char* class_name;
        int hidden_on;
        size_t class_lookups;
    };
    const Case cases[] = {
        {"the runtime's splash on tick 3", true, "", 3, "", "JavaSplash", 3, 3},
        {"already up on tick 1", true, "Demo", 1, "", "JavaSplash", 1, 1},
        {"without hand-over it is ignored", false, "", 3, "", "JavaSplash", 6, 0},
        {"another class is ignored", true, "", 2, "", "SunAwtFrame", 6, 5},
        {"the application's window still closes it", true, "Demo", 2, "Demo", "SunAwtFrame", 2,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::reset();
        reset_launch_state();
        configure_splash("5", false, c.window_text);
        if (c.hand_over) fake::set_config(CFG_SPLASH_HAND_OVER, "true");
        const std::string title = c.title, class_name = c.class_name;
        fake::ui().at_tick(c.window_at,
                           [title, class_name] { fake::ui().add_window(title, class_name); });
        void* child = start_child();
        ASSERT_EQ(show_splash(fake::kMainModule, 10), 1);
        EXPECT_EQ(run_wait_loop(), 259u);
        EXPECT_EQ(tick_of("show_window win1 0"), c.hidden_on);
        EXPECT_EQ(fake::calls_of("find_window_class").size(), c.class_lookups);
        EXPECT_THAT(message_texts(), IsEmpty());
        EXPECT_FALSE(fake::child_of(child)->ended);
    }
}

}  // namespace
