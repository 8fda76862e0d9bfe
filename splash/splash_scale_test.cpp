// The splash image per display scale, through show_splash against the fake
// platform: which stored bitmap each DPI gets and at which size the window
// shows it, in which DPI awareness the window is made and moved, where the
// DPI comes from on each kind of system, and what each failure leaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/fake/fake.h"
#include "platform/resources.h"
#include "splash/splash_fixture.h"
#include "splash/splash_scale.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The stored sets: the 100 % image with none, one or both of the others.
enum Stored : uint32_t { k100 = 1, k150 = 2, k200 = 4 };

// Odd sizes that the packer accepts together (each within a pixel of the
// 100 % image's scaled), so that every rounding shows.
struct StoredImage {
    Stored bit;
    uint16_t id;
    void* image;
    int width, height;
};
const StoredImage kImages[] = {
    {k100, SPLASH_BITMAP, reinterpret_cast<void*>(0x5100), 201, 121},
    {k150, SPLASH_BITMAP_150, reinterpret_cast<void*>(0x5150), 302, 182},
    {k200, SPLASH_BITMAP_200, reinterpret_cast<void*>(0x5200), 402, 242},
};

class SplashScaleTest : public SplashFixture {
protected:
    // The splash on, these images stored, the primary monitor at `dpi` and
    // the process not DPI aware.
    void set_up(uint32_t stored, uint32_t dpi) {
        fake::reset();
        reset_launch_state();
        fake::set_config(CFG_SPLASH, "true");
        fake::set_config(CFG_SPLASH_TIMEOUT, "5");
        for (const StoredImage& stored_image : kImages) {
            if ((stored & stored_image.bit) == 0) continue;
            fake::resources().launcher()[{platform::kRtBitmap, stored_image.id, 0x400}] = {
                'B', 'M'};
            fake::resources().images[stored_image.id] = stored_image.image;
            fake::ui().image_sizes[stored_image.image] = {stored_image.width, stored_image.height};
        }
        fake::display().monitor_dpi = dpi;
        fake::display().system_dpi = dpi;
    }

    static const fake::Window& splash_window() { return fake::ui().windows.at(0); }
    static int shown_width() { return splash_window().rect.right - splash_window().rect.left; }
    static int shown_height() { return splash_window().rect.bottom - splash_window().rect.top; }
    // The bitmap id that load_image was asked for, 0 when none.
    static int loaded_id() {
        const std::vector<std::string> loads = fake::calls_of("load_image");
        if (loads.size() != 1) return 0;
        // "load_image main <id> 0 0 0 0x40"
        return std::stoi(loads[0].substr(sizeof "load_image main"));
    }
};

struct PickCase {
    uint32_t dpi;
    uint32_t stored;
    int id;             // the bitmap loaded
    int width, height;  // the size the window shows it at
    bool scaled;
};

TEST_F(SplashScaleTest, EachDpiGetsTheImageThatFitsOrTheNearestScaledFromAbove) {
    const PickCase cases[] = {
        // Only the 100 % image: as stored at every DPI, no DPI read.
        {96, k100, 106, 201, 121, false},
        {120, k100, 106, 201, 121, false},
        {144, k100, 106, 201, 121, false},
        {192, k100, 106, 201, 121, false},
        {288, k100, 106, 201, 121, false},
        // 100 and 150 %: between them from 150 down, above 150 up.
        {96, k100 | k150, 106, 201, 121, false},
        {120, k100 | k150, 150, 252, 152, true},  // 251.7 x 151.7
        {144, k100 | k150, 150, 302, 182, false},
        {168, k100 | k150, 150, 352, 212, true},  // 352.3 x 212.3
        {192, k100 | k150, 150, 403, 243, true},  // 402.7 x 242.7
        {288, k100 | k150, 150, 604, 364, true},
        // 100 and 200 %: everything between them from 200 down.
        {96, k100 | k200, 106, 201, 121, false},
        {120, k100 | k200, 200, 251, 151, true},  // 251.25 x 151.25
        {144, k100 | k200, 200, 302, 182, true},  // 301.5 x 181.5, the half up
        {168, k100 | k200, 200, 352, 212, true},  // 351.75 x 211.75
        {192, k100 | k200, 200, 402, 242, false},
        {288, k100 | k200, 200, 603, 363, true},
        // All three.
        {96, k100 | k150 | k200, 106, 201, 121, false},
        {120, k100 | k150 | k200, 150, 252, 152, true},
        {144, k100 | k150 | k200, 150, 302, 182, false},
        {168, k100 | k150 | k200, 200, 352, 212, true},
        {192, k100 | k150 | k200, 200, 402, 242, false},
        {288, k100 | k150 | k200, 200, 603, 363, true},
        // Just past a stored scale: the next one up, scaled down.
        {97, k100 | k150 | k200, 150, 203, 123, true},  // 203.4 x 122.6
        {145, k100 | k150 | k200, 200, 304, 183, true},  // 303.6 x 182.8
        // The ends of the range taken as the display's, and just past them:
        // shown as at 96.
        {960, k100 | k150 | k200, 200, 2010, 1210, true},
        {961, k100 | k150 | k200, 106, 201, 121, false},
        {95, k100 | k150 | k200, 106, 201, 121, false},
        {72, k100 | k200, 106, 201, 121, false},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi, stored set " << c.stored);
        set_up(c.stored, c.dpi);
        ASSERT_EQ(show_splash(fake::kMainModule, 10), 1);
        EXPECT_EQ(loaded_id(), c.id);
        EXPECT_THAT(fake::calls_of("load_image"),
                    ElementsAre("load_image main " + std::to_string(c.id) + " 0 0 0 0x40"));
        EXPECT_EQ(shown_width(), c.width);
        EXPECT_EQ(shown_height(), c.height);
        const fake::DisplayWorld& display = fake::display();
        if (c.scaled) {
            ASSERT_EQ(display.stretches.size(), 1u);
            const fake::Stretch& stretch = display.stretches[0];
            // From the whole of the loaded bitmap, which is then let go; the
            // window shows the new one.
            EXPECT_EQ(stretch.source, fake::resources().images[static_cast<uint16_t>(c.id)]);
            EXPECT_EQ(stretch.from.width, fake::ui().image_sizes[stretch.source].width);
            EXPECT_EQ(stretch.from.height, fake::ui().image_sizes[stretch.source].height);
            EXPECT_EQ(stretch.to.width, c.width);
            EXPECT_EQ(stretch.to.height, c.height);
            EXPECT_EQ(splash_window().image, stretch.result);
            EXPECT_THAT(display.deleted, ElementsAre(stretch.source));
        } else {
            EXPECT_THAT(fake::calls_of("stretch_bitmap"), IsEmpty());
            EXPECT_EQ(splash_window().image, fake::resources().images[static_cast<uint16_t>(c.id)]);
        }
        // Centred on the 1024 x 768 screen in whatever size it has.
        EXPECT_EQ(splash_window().rect.left, (1024 - c.width) / 2);
        EXPECT_EQ(splash_window().rect.top, (768 - c.height) / 2);
        if (c.stored == k100) {
            // A file packed without the other images: nothing of the display
            // is asked, as before they existed.
            EXPECT_THAT(fake::calls_of("set_thread_dpi_awareness"), IsEmpty());
            EXPECT_THAT(fake::calls_of("primary_monitor_dpi"), IsEmpty());
            EXPECT_THAT(fake::calls_of("system_dpi"), IsEmpty());
            EXPECT_THAT(fake::calls_of("get_bitmap_size"), IsEmpty());
        }
    }
}

// What each kind of system and process gives, with all three images and a
// 200 % monitor whose session began at 150 %.
struct AwarenessCase {
    const char* name;
    intptr_t process_awareness;
    bool has_thread_awareness;  // Windows 10 1607 on
    bool has_monitor_dpi;       // Windows 8.1 on
    int id;
    intptr_t window_awareness;  // what the window is made and moved in
};

TEST_F(SplashScaleTest, TheWindowIsPerMonitorAwareWhereTheSystemCanElseTheProcessDecides) {
    const intptr_t kUnaware = platform::kDpiAwarenessUnaware;
    const intptr_t kSystem = platform::kDpiAwarenessSystemAware;
    const intptr_t kMonitor = platform::kDpiAwarenessPerMonitor;
    const AwarenessCase cases[] = {
        // Windows 10 1607 on: the monitor's own DPI whatever the process is.
        {"10, not aware", kUnaware, true, true, 200, kMonitor},
        {"10, system-aware", kSystem, true, true, 200, kMonitor},
        {"10, per-monitor aware", kMonitor, true, true, 200, kMonitor},
        // 8.1: what the process is decides. Not aware: 96, and Windows
        // stretches the window.
        {"8.1, not aware", kUnaware, false, true, 106, kUnaware},
        {"8.1, system-aware", kSystem, false, true, 150, kSystem},
        {"8.1, per-monitor aware", kMonitor, false, true, 200, kMonitor},
        // 7: the system DPI, which a process that is not aware sees as 96.
        {"7, not aware", kUnaware, false, false, 106, kUnaware},
        {"7, system-aware", kSystem, false, false, 150, kSystem},
    };
    for (const AwarenessCase& c : cases) {
        SCOPED_TRACE(c.name);
        set_up(k100 | k150 | k200, 192);
        fake::DisplayWorld& display = fake::display();
        display.system_dpi = 144;
        display.process_awareness = c.process_awareness;
        display.has_thread_awareness = c.has_thread_awareness;
        display.has_monitor_dpi = c.has_monitor_dpi;
        ASSERT_EQ(show_splash(fake::kMainModule, 10), 1);
        EXPECT_EQ(loaded_id(), c.id);
        EXPECT_THAT(fake::calls_of("stretch_bitmap"), IsEmpty()) << "each reading fits an image";
        EXPECT_EQ(splash_window().dpi_awareness, c.window_awareness);
        EXPECT_EQ(splash_window().moved_in_awareness, c.window_awareness);
        // The thread has the process's awareness again for what follows.
        EXPECT_EQ(display.awareness(), c.process_awareness);
        EXPECT_EQ(fake::calls_of("system_dpi").size(), c.has_monitor_dpi ? 0u : 1u);
    }
}

TEST_F(SplashScaleTest, AFailedReadingFallsToTheSystemDpiAndThenTo96) {
    struct Case {
        const char* failing;  // the readings that fail, in order
        int id;
    };
    const Case cases[] = {
        {"", 200},
        {"primary_monitor_dpi", 150},  // the system's 144
        {"primary_monitor_dpi system_dpi", 106},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        set_up(k100 | k150 | k200, 192);
        fake::display().system_dpi = 144;
        const std::string failing = c.failing;
        for (const char* op : {"primary_monitor_dpi", "system_dpi"}) {
            if (failing.find(op) != std::string::npos) fake::fail_call_of(op, 1);
        }
        ASSERT_EQ(show_splash(fake::kMainModule, 10), 1);
        EXPECT_EQ(loaded_id(), c.id);
        EXPECT_THAT(fake::calls_of("stretch_bitmap"), IsEmpty());
    }
}

TEST_F(SplashScaleTest, AnImageThatCannotBeScaledIsShownAsStored) {
    struct Case {
        const char* name;
        int width, height;   // of the 150 % image
        bool size_unknown;   // get_bitmap_size fails
        bool stretch_fails;
        bool scaled;
        int shown_width, shown_height;
    };
    const Case cases[] = {
        {"size unknown", 302, 182, true, false, false, 302, 182},
        {"stretch fails", 302, 182, false, true, false, 302, 182},
        {"wider than 16384", 16385, 182, false, false, false, 16385, 182},
        {"taller than 16384", 302, 16385, false, false, false, 302, 16385},
        {"16384 wide", 16384, 182, false, false, true, 13653, 152},
        {"no width", 0, 182, false, false, false, 0, 182},
        {"negative height", 302, -182, false, false, false, 302, -182},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_up(k100 | k150, 120);
        fake::ui().image_sizes[kImages[1].image] = {c.width, c.height};
        if (c.size_unknown) fake::fail_call_of("get_bitmap_size", 1);
        fake::display().stretch_fails = c.stretch_fails;
        ASSERT_EQ(show_splash(fake::kMainModule, 10), 1);
        EXPECT_EQ(loaded_id(), 150);
        EXPECT_EQ(fake::display().stretches.size(), c.scaled ? 1u : 0u);
        EXPECT_EQ(splash_window().image != kImages[1].image, c.scaled);
        EXPECT_EQ(shown_width(), c.shown_width);
        EXPECT_EQ(shown_height(), c.shown_height);
        // A stretch that failed keeps its source: it is what is shown.
        if (!c.scaled) {
            EXPECT_THAT(fake::display().deleted, IsEmpty());
        }
        EXPECT_TRUE(splash_window().visible);
    }
}

TEST_F(SplashScaleTest, APickedImageThatCannotBeLoadedIsReportedInTheThreadsOwnAwareness) {
    set_up(k100 | k200, 192);
    fake::resources().images.erase(SPLASH_BITMAP_200);
    intptr_t awareness_in_box = 0;
    fake::message_boxes().while_open = [&](const fake::MessageBoxCall&) {
        awareness_in_box = fake::display().awareness();
        return 1;
    };
    EXPECT_EQ(show_splash(fake::kMainModule, 10), 0);
    EXPECT_THAT(message_texts(), ElementsAre("Cannot load splash screen."));
    // The 100 % image, which could be loaded, is not shown instead: the file
    // is broken.
    EXPECT_THAT(fake::calls_of("load_image"), ElementsAre("load_image main 200 0 0 0 0x40"));
    EXPECT_EQ(awareness_in_box, platform::kDpiAwarenessUnaware);
    EXPECT_FALSE(splash_window().visible);
    EXPECT_THAT(fake::calls_of("set_window_pos"), IsEmpty());
}

TEST_F(SplashScaleTest, TheDpiIsReadAfterTheSwitchAndTheAwarenessSetBackAfterTheMove) {
    set_up(k100 | k150 | k200, 144);
    ASSERT_EQ(show_splash(fake::kMainModule, 3), 1);
    // Each step by its operation's name; the awareness switches with their
    // context.
    std::vector<std::string> steps;
    for (const std::string& call : fake::calls()) {
        const std::string op = call.substr(0, call.find(' '));
        if (op == "set_thread_dpi_awareness") {
            steps.push_back(call);
        } else if (op == "primary_monitor_dpi" || op == "create_window" || op == "load_image" ||
                   op == "set_window_pos" || op == "show_window") {
            steps.push_back(op);
        }
    }
    EXPECT_THAT(steps, ElementsAre("set_thread_dpi_awareness -3", "primary_monitor_dpi",
                                   "create_window", "load_image", "set_window_pos",
                                   "set_thread_dpi_awareness -1", "show_window"));
}

}  // namespace
