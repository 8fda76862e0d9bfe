// The splash and the wait loop of the real launcher under Wine: the splash
// on the screen (screenshots compared pixel by pixel with the bitmap), the
// window watch, the time-out message, the child's exit status, the CPU time
// of the wait, and start-up messages that no tick closes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "tests/rig/rig.h"
#include "tests/rig/screenshot.h"

namespace rig {
namespace {

const char kTitle[] = "Splash Test";
const char kWindowText[] = "Corvanel Demo Window";

// An odd-sized image, so that centring has a half pixel to lose.
constexpr int kImageWidth = 201;
constexpr int kImageHeight = 121;

// Every pixel's colour depends on its place, so that a shift, a flip or a
// stretch shows in the comparison.
Picture splash_picture() {
    Picture picture;
    picture.width = kImageWidth;
    picture.height = kImageHeight;
    picture.rgb.resize(static_cast<size_t>(kImageWidth) * kImageHeight * 3);
    for (int y = 0; y < kImageHeight; ++y) {
        for (int x = 0; x < kImageWidth; ++x) {
            uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * kImageWidth + x) * 3];
            p[0] = static_cast<uint8_t>(40 + x);
            p[1] = static_cast<uint8_t>(20 + 2 * y);
            p[2] = static_cast<uint8_t>((x * 7 + y * 13) & 0xFF);
        }
    }
    return picture;
}

void put_le(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A 24-bit bottom-up BMP file of the picture.
std::string bmp_file(const Picture& picture) {
    const uint32_t row_bytes = (static_cast<uint32_t>(picture.width) * 3 + 3) & ~3u;
    const uint32_t pixel_bytes = row_bytes * picture.height;
    std::string out = "BM";
    put_le(out, 54 + pixel_bytes, 4);
    put_le(out, 0, 4);
    put_le(out, 54, 4);
    put_le(out, 40, 4);
    put_le(out, picture.width, 4);
    put_le(out, picture.height, 4);
    put_le(out, 1, 2);
    put_le(out, 24, 2);
    put_le(out, 0, 4);
    put_le(out, pixel_bytes, 4);
    put_le(out, 2835, 4);
    put_le(out, 2835, 4);
    put_le(out, 0, 4);
    put_le(out, 0, 4);
    for (int y = picture.height - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = picture.at(x, y);
            row += static_cast<char>(p[2]);
            row += static_cast<char>(p[1]);
            row += static_cast<char>(p[0]);
        }
        row.resize(row_bytes, '\0');
        out += row;
    }
    return out;
}

// What a screenshot showed of the splash.
struct Seen {
    double start_ms = 0;
    double end_ms = 0;
    bool shown = false;  // the bitmap's corner is on the screen
    int left = 0, top = 0, width = 0, height = 0;  // the window, frame included
    int client_x = 0, client_y = 0, client_width = 0, client_height = 0;  // inside the frame
    size_t unlike = 0;          // pixels inside the frame that are not the bitmap's
    bool pixels_match = false;  // none
    bool centred = false;       // and the window is centred on the screen
};

bool lit(const Picture& screen, int x, int y) {
    const uint8_t* p = screen.at(x, y);
    return p[0] != 0 || p[1] != 0 || p[2] != 0;
}

// The lit rectangle through (cx, cy): as far as the lit pixels reach along
// its row and its column.
void lit_area(const Picture& screen, int cx, int cy, int* left, int* top, int* width,
              int* height) {
    int l = cx, r = cx, t = cy, b = cy;
    while (l > 0 && lit(screen, l - 1, cy)) --l;
    while (r + 1 < screen.width && lit(screen, r + 1, cy)) ++r;
    while (t > 0 && lit(screen, cx, t - 1)) --t;
    while (b + 1 < screen.height && lit(screen, cx, b + 1)) ++b;
    *left = l;
    *top = t;
    *width = r - l + 1;
    *height = b - t + 1;
}

// Finds the splash on a screenshot. The desktop behind it is black and the
// bitmap has no black pixel, so the window (frame included) is the lit area
// around the bitmap's corner; the frame is as wide on both sides.
Seen inspect(const Picture& screen, const Picture& image) {
    Seen seen;
    // The corner, small enough to lie unscaled on the screen whatever the
    // window does with the rest.
    const std::vector<Place> places = find_image(screen, image, 12, 12, 1);
    if (places.empty()) return seen;
    seen.shown = true;
    const int cx = places[0].x;
    const int cy = places[0].y;
    lit_area(screen, cx, cy, &seen.left, &seen.top, &seen.width, &seen.height);
    seen.client_x = cx;
    seen.client_y = cy;
    seen.client_width = seen.width - 2 * (cx - seen.left);
    seen.client_height = seen.height - 2 * (cy - seen.top);
    if (seen.client_width <= 0 || seen.client_height <= 0) return seen;
    seen.unlike = unlike_stretched(screen, image, cx, cy, seen.client_width, seen.client_height);
    seen.pixels_match = seen.unlike == 0;
    seen.centred = seen.pixels_match && seen.left == (screen.width - seen.width) / 2 &&
                   seen.top == (screen.height - seen.height) / 2;
    return seen;
}

class SplashWine : public WineTest {
protected:
    // A launcher with the bundled runtime stand-in in "jre", the splash
    // bitmap and these settings.
    fs::path make_launcher(const std::vector<std::string>& settings,
                           const std::map<uint16_t, std::string>& entries = {}) {
        install_standin(folder() / "jre");
        write_file(folder() / "splash.bmp", bmp_file(splash_picture()));
        Pack request;
        request.out = folder() / "demo.exe";
        request.settings = {"runtime_dir=jre", std::string("message_title=") + kTitle};
        request.settings.insert(request.settings.end(), settings.begin(), settings.end());
        request.entries = entries;
        pack(request);
        return request.out;
    }

    std::string splash_setting() const { return "splash=" + (folder() / "splash.bmp").string(); }

    // Starts the launcher with the stand-in steered by `environment`, each
    // message box held open for `box_delay_ms`.
    Report start(const fs::path& launcher, const std::map<std::string, std::string>& environment,
                 int box_delay_ms = 0, int timeout_ms = 40000) {
        Start request;
        request.application = windows_path(launcher);
        request.command_line = "\"" + request.application + "\"";
        request.folder = windows_path(launcher.parent_path());
        request.environment = environment;
        request.box_delay_ms = box_delay_ms;
        request.timeout_ms = timeout_ms;
        return run(request);
    }

    // Reads every shot of the series against the bitmap; keeps a PNG of the
    // first one that shows the splash. The screenshots themselves are
    // removed.
    std::vector<Seen> look_at(const std::vector<Shot>& shots) {
        const Picture image = splash_picture();
        std::vector<Seen> seen;
        bool kept = false;
        for (const Shot& shot : shots) {
            Picture screen = read_screenshot(shot.file);
            Seen s = inspect(screen, image);
            s.start_ms = shot.start_ms;
            s.end_ms = shot.end_ms;
            if (s.shown && !kept) {
                // Kept beyond the test's own folder, for a person to look at.
                fs::create_directories(fs::path(CORVANEL_BINARY_DIR) / "test-output");
                read_screenshot(shot.file, kept_screenshot());
                kept = true;
                screen_width_ = screen.width;
                screen_height_ = screen.height;
            }
            seen.push_back(s);
            if (!std::getenv("KEEP_SHOTS")) fs::remove(shot.file);
        }
        return seen;
    }

    static fs::path kept_screenshot() {
        return fs::path(CORVANEL_BINARY_DIR) / "test-output" / "splash_up.png";
    }

    int screen_width_ = 0;
    int screen_height_ = 0;

    static std::string describe(const Seen& s) {
        if (!s.shown) return "no splash";
        char line[240];
        std::snprintf(line, sizeof line,
                      "window %dx%d at (%d, %d), bitmap shown %dx%d at (%d, %d) inside its "
                      "frame, %zu pixels unlike the bitmap; %s",
                      s.width, s.height, s.left, s.top, s.client_width, s.client_height,
                      s.client_x, s.client_y, s.unlike, s.centred ? "centred" : "not centred");
        return line;
    }
    static std::string describe(const std::vector<Seen>& seen) {
        std::string out;
        for (const Seen& s : seen) {
            char time[32];
            std::snprintf(time, sizeof time, "%8.0f ms: ", s.start_ms);
            out += time + describe(s) + "\n";
        }
        return out;
    }
};

TEST_F(SplashWine, SplashIsCentredAndHidesWhenTheWindowOpensWhileTheWaitGoesOn) {
    const fs::path launcher =
        make_launcher({splash_setting(), "splash_timeout=30",
                       std::string("splash_window_text=") + kWindowText, "wait_for_child=true"});
    // The stand-in opens its window after 3 s and ends 4 s later with 42.
    // The shots go on from before the launcher starts until it has ended,
    // however long a loaded machine makes its start (at most 150 shots).
    ShotSeries shots(folder() / "shots", 150, 350);
    Report result = start(launcher, {{"STANDIN_WINDOW_DELAY_MS", "3000"},
                                     {"STANDIN_WINDOW_TITLE", std::string(kWindowText) + " - main"},
                                     {"STANDIN_SLEEP_MS", "4000"},
                                     {"STANDIN_EXIT", "42"}});
    const std::vector<Seen> seen = look_at(shots.finish(60000));

    ASSERT_TRUE(result.started);
    EXPECT_FALSE(result.timed_out);
    EXPECT_TRUE(result.messages.empty());
    EXPECT_EQ(result.exit_status, 42u) << "the wait gives the child's status";
    EXPECT_EQ(runtime_starts(1).size(), 1u);

    // Shots: first the splash, then none, while the launcher still waits
    // for the child (the series began before the launcher).
    size_t first_up = seen.size();
    for (size_t i = 0; i < seen.size() && first_up == seen.size(); ++i) {
        if (seen[i].shown) first_up = i;
    }
    ASSERT_LT(first_up, seen.size()) << "no screenshot showed the splash:\n" << describe(seen);
    // Once painted, the splash is a window of the bitmap's size, frame
    // included, centred on the screen: (1280 - 201) / 2 = 539 and
    // (1024 - 121) / 2 = 451. Inside the frame the static control shows the
    // whole bitmap, stretched to the room the frame leaves.
    const Seen& up = seen[first_up];
    EXPECT_TRUE(up.pixels_match) << describe(up);
    EXPECT_TRUE(up.centred) << describe(up) << " on " << screen_width_ << "x" << screen_height_;
    EXPECT_EQ(up.width, kImageWidth) << describe(up);
    EXPECT_EQ(up.height, kImageHeight) << describe(up);
    EXPECT_EQ(up.left, (screen_width_ - kImageWidth) / 2) << describe(up);
    EXPECT_EQ(up.top, (screen_height_ - kImageHeight) / 2) << describe(up);
    std::cout << "[ splash ] " << describe(up) << " on the " << screen_width_ << "x"
              << screen_height_ << " screen; screenshot " << kept_screenshot().string()
              << "\n";

    size_t first_gone = seen.size();
    for (size_t i = first_up; i < seen.size() && first_gone == seen.size(); ++i) {
        if (!seen[i].shown) first_gone = i;
    }
    ASSERT_LT(first_gone, seen.size()) << describe(seen);
    for (size_t i = first_up; i < first_gone; ++i) {
        EXPECT_TRUE(seen[i].centred) << describe(seen);
    }
    EXPECT_LT(seen[first_gone].end_ms, result.run_ms)
        << "the splash went only with the launcher\n" << describe(seen);
    for (size_t i = first_gone; i < seen.size(); ++i) {
        EXPECT_FALSE(seen[i].shown) << "the splash came back\n" << describe(seen);
    }
    // Up at least while the window was not there yet (3 s after the start),
    // and gone long before the 31 s of the time-out.
    EXPECT_GT(seen[first_gone].start_ms, 2500.0) << describe(seen);
    EXPECT_LT(seen[first_gone].start_ms, 15000.0) << describe(seen);
    std::cout << "[ splash ] shown from " << seen[first_up].start_ms << " ms, gone by "
              << seen[first_gone].end_ms << " ms; launcher ended after " << result.run_ms
              << " ms with " << result.exit_status << "\n";
}

TEST_F(SplashWine, WithoutTheWaitTheLauncherEndsOnTheTickTheWindowOpens) {
    const fs::path launcher = make_launcher(
        {splash_setting(), "splash_timeout=30", std::string("splash_window_text=") + kWindowText});
    Report result = start(launcher, {{"STANDIN_WINDOW_DELAY_MS", "2000"},
                                     {"STANDIN_WINDOW_TITLE", std::string("[") + kWindowText + "]"},
                                     {"STANDIN_SLEEP_MS", "8000"}});
    ASSERT_TRUE(result.started);
    EXPECT_FALSE(result.timed_out);
    EXPECT_TRUE(result.messages.empty());
    // The child still runs: STILL_ACTIVE. The time-out would have come
    // after 31 ticks; the window came after 2 s.
    EXPECT_EQ(result.exit_status, 259u);
    EXPECT_GT(result.run_ms, 2000.0);
    EXPECT_LT(result.run_ms, 15000.0);
    std::cout << "[ splash ] window after 2000 ms; launcher ended after " << result.run_ms
              << " ms\n";
}

// With splash_hand_over the runtime's own splash (a title-less popup of
// class JavaSplash) ends the launcher's on the tick it is there; without
// it the same window is ignored until the time-out.
TEST_F(SplashWine, HandOverEndsTheSplashWhenTheRuntimesSplashOpens) {
    const std::map<std::string, std::string> runtime_splash = {
        {"STANDIN_WINDOW_DELAY_MS", "1500"},
        {"STANDIN_WINDOW_CLASS", "JavaSplash"},
        {"STANDIN_SLEEP_MS", "12000"}};
    // Both are packed before either runs: the stand-in of the first still
    // runs while the second starts.
    const fs::path handing_over = folder() / "hand_over.exe";
    fs::rename(make_launcher({splash_setting(), "splash_timeout=8", "splash_hand_over=true"}),
               handing_over);
    const fs::path keeping = make_launcher({splash_setting(), "splash_timeout=8"});
    const Report handed_over = start(handing_over, runtime_splash);
    const Report kept = start(keeping, runtime_splash);
    for (const Report* result : {&handed_over, &kept}) {
        ASSERT_TRUE(result->started);
        EXPECT_FALSE(result->timed_out);
        EXPECT_TRUE(result->messages.empty());
        EXPECT_EQ(result->exit_status, 259u) << "the child still runs";
    }
    EXPECT_GT(handed_over.run_ms, 1500.0);
    EXPECT_LT(handed_over.run_ms, 7000.0) << "the runtime's splash did not end the launcher's";
    // The time-out: 8 + 1 ticks.
    EXPECT_GT(kept.run_ms, 8500.0) << "without hand-over the runtime's splash ended it";
    std::cout << "[ splash ] runtime splash after 1500 ms; handed over after " << handed_over.run_ms
              << " ms, kept until " << kept.run_ms << " ms\n";
}

TEST_F(SplashWine, TimeoutMessageIsShownAndTheChildRunsOn) {
    const fs::path launcher =
        make_launcher({splash_setting(), "splash_timeout=2", "splash_timeout_error=true",
                       "splash_window_text=Never Opened"});
    Report result = start(launcher, {{"STANDIN_SLEEP_MS", "8000"}}, 1500);
    ASSERT_TRUE(result.started);
    EXPECT_FALSE(result.timed_out);
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_EQ(result.messages[0].caption, kTitle);
    EXPECT_EQ(result.messages[0].text, "Could not start the application, operation timed out.");
    EXPECT_FALSE(result.messages[0].closed_by_itself);
    // Three ticks: two of countdown, the time-out on the third.
    EXPECT_GT(result.messages[0].time_ms, 2000.0);
    // Read after the box closed: the child still runs.
    EXPECT_EQ(result.exit_status, 259u);
    EXPECT_EQ(runtime_starts(1).size(), 1u);
}

TEST_F(SplashWine, WaitGivesTheChildsExitStatus) {
    const fs::path launcher = make_launcher({"wait_for_child=true"});
    // 259 is STILL_ACTIVE: the end is still seen, from the process handle.
    for (uint32_t status : {3u, 0xFFFFFFFFu, 259u}) {
        SCOPED_TRACE(status);
        Report result =
            start(launcher, {{"STANDIN_SLEEP_MS", "1500"}, {"STANDIN_EXIT", std::to_string(status)}});
        ASSERT_TRUE(result.started);
        EXPECT_FALSE(result.timed_out);
        EXPECT_TRUE(result.messages.empty());
        EXPECT_EQ(result.exit_status, status);
        EXPECT_GT(result.run_ms, 1500.0);
    }
}

TEST_F(SplashWine, CpuTimeOfTenSecondsOfWaitingIsReported) {
    struct Case {
        const char* name;
        std::vector<std::string> settings;
    };
    // The first case ends at once: the cost of starting the launcher, to set
    // the waiting cases against.
    const Case cases[] = {
        {"no wait (start-up only)", {}},
        {"wait alone", {"wait_for_child=true"}},
        {"splash up and watching windows",
         {splash_setting(), "splash_timeout=900", "splash_window_text=Never Opened",
          "wait_for_child=true"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path launcher = make_launcher(c.settings);
        Report result = start(launcher, {{"STANDIN_SLEEP_MS", "10000"}, {"STANDIN_EXIT", "0"}});
        ASSERT_TRUE(result.started);
        EXPECT_FALSE(result.timed_out);
        const bool waits = !c.settings.empty();
        EXPECT_EQ(result.exit_status, 0u);
        if (waits) {
            EXPECT_GE(result.run_ms, 10000.0);
        } else {
            EXPECT_LT(result.run_ms, 10000.0);
        }
        std::cout << "[ splash ] " << c.name << ": the launcher used " << result.cpu_ms
                  << " ms of CPU time in " << result.run_ms << " ms\n";
        RecordProperty(std::string(c.name) + " cpu_ms", std::to_string(result.cpu_ms));
    }
    // For scale: what another program that only sleeps 10 s, handling its
    // messages, costs under Wine.
    Start sleeper;
    sleeper.application = win("jre\\bin\\javaw.exe");
    sleeper.command_line = "\"" + sleeper.application + "\"";
    sleeper.environment = {{"STANDIN_SLEEP_MS", "10000"}};
    sleeper.timeout_ms = 40000;
    Report reference = run(sleeper);
    ASSERT_TRUE(reference.started);
    EXPECT_EQ(reference.exit_status, 0u);
    std::cout << "[ splash ] for scale, a program sleeping 10 s: " << reference.cpu_ms
              << " ms of CPU time in " << reference.run_ms << " ms\n";
}

TEST_F(SplashWine, StartUpFailureMessagesStayOpenUntilTheUserClosesThem) {
    // Held open for 4 s: with ticks inside the box the first (image) or the
    // one after the one-second time-out (failed start) would close it.
    struct Case {
        const char* name;
        bool bitmap;
        bool runtime_runs;
        std::string message;
    };
    const Case cases[] = {
        {"bitmap missing", false, true, "Cannot load splash screen."},
        {"start fails", true, false, "Error occured while starting the application...\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> settings = {"splash_window_text=Never Opened"};
        std::map<uint16_t, std::string> entries;
        if (c.bitmap) {
            settings.insert(settings.end(), {splash_setting(), "splash_timeout=1"});
        } else {
            entries = {{104, "true"}, {107, "1"}};
        }
        const fs::path launcher = make_launcher(settings, entries);
        // A runtime executable that is no program.
        if (!c.runtime_runs) write_file(folder() / "jre" / "bin" / "javaw.exe", "not a program");
        fs::remove(standin_record());

        Report result = start(launcher, {}, 4000);
        ASSERT_TRUE(result.started);
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.exit_status, 1u);
        ASSERT_EQ(result.messages.size(), 1u);
        EXPECT_EQ(result.messages[0].caption, kTitle);
        EXPECT_EQ(result.messages[0].text.substr(0, c.message.size()), c.message);
        EXPECT_FALSE(result.messages[0].closed_by_itself);
        EXPECT_FALSE(fs::exists(standin_record())) << "the application was started";
    }
}


// ------------------------------------------------------- the image per scale

// The picture drawn for `percent`: smooth in red and green (its 100 %
// coordinates), so that a scaled copy stays close to it, and a
// checkerboard in blue around the scale's own level, so that a shift, a
// flip or the wrong image shows, and a smooth scaling averages it away.
// No pixel is black.
constexpr int kBlueLevel100 = 60, kBlueLevel150 = 130, kBlueLevel200 = 200;
constexpr int kChecker = 12;
Picture scale_picture(int percent) {
    Picture picture;
    picture.width = (kImageWidth * percent + 50) / 100;   // 201, 302, 402
    picture.height = (kImageHeight * percent + 50) / 100;  // 121, 182, 242
    const int level = percent == 100 ? kBlueLevel100 : percent == 150 ? kBlueLevel150 : kBlueLevel200;
    picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
            p[0] = static_cast<uint8_t>(40 + x * 100 / percent);
            p[1] = static_cast<uint8_t>(20 + y * 100 / percent);
            p[2] = static_cast<uint8_t>(level + ((x + y) % 2 == 0 ? kChecker : -kChecker));
        }
    }
    return picture;
}

// The display's DPI as Wine reads it at each program's start (the user's
// "LogPixels"; a running wineserver needs no restart for it), 96 again at
// the object's end.
class LogPixels {
public:
    LogPixels() = default;
    ~LogPixels() {
        if (dpi_ == 96) return;
        try {
            set(96);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "LogPixels not set back: " << e.what();
        }
    }
    LogPixels(const LogPixels&) = delete;
    LogPixels& operator=(const LogPixels&) = delete;

    void set(uint32_t dpi) {
        if (dpi == dpi_) return;
        char value[16];
        std::snprintf(value, sizeof value, "dword:%08x", dpi);
        import_registry(std::string("REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n") +
                        "\"LogPixels\"=" + value + "\n\n");
        dpi_ = dpi;
    }

private:
    uint32_t dpi_ = 96;
};

// What a shot shows at the screen's centre: the lit area around it (the
// window, frame included) and the blue level of the centre pixel, which
// tells the image.
struct CentreSeen {
    bool lit = false;
    int left = 0, top = 0, width = 0, height = 0;
    int blue = 0;
    // Inside the frame, the shares of the pixels whose red or green is more
    // than 4 off the picture's gradient there, and whose blue is within 6 of
    // the image's level: the checkerboard's pixels are all 12 off it, an
    // average of them near it. (Wine's static control draws the bitmap
    // into the room its frame leaves, merging a few rows and columns by
    // AND: those few are off either way.)
    double off_gradient = 0;
    double blue_near_level = 0;
};

// The frame's width on each side, as Wine draws the splash's.
constexpr int kFrame = 2;

void measure_inside(const Picture& screen, int level, CentreSeen* seen) {
    const int width = seen->width - 2 * kFrame;
    const int height = seen->height - 2 * kFrame;
    size_t off = 0, near = 0;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const uint8_t* p = screen.at(seen->left + kFrame + column, seen->top + kFrame + row);
            // The 100 % coordinates under this pixel's centre.
            const double u = (column + 0.5) * kImageWidth / width;
            const double v = (row + 0.5) * kImageHeight / height;
            if (std::abs(p[0] - (40 + u)) > 4 || std::abs(p[1] - (20 + v)) > 4) ++off;
            if (std::abs(p[2] - level) <= 6) ++near;
        }
    }
    const double pixels = static_cast<double>(width) * height;
    seen->off_gradient = off / pixels;
    seen->blue_near_level = near / pixels;
}

CentreSeen look_at_centre(const Picture& screen) {
    CentreSeen seen;
    const int cx = screen.width / 2;
    const int cy = screen.height / 2;
    if (!lit(screen, cx, cy)) return seen;
    seen.lit = true;
    // The centre pixel and its right neighbour: one above and one below the
    // level, whatever the checkerboard's phase.
    seen.blue = (screen.at(cx, cy)[2] + screen.at(cx + 1, cy)[2]) / 2;
    lit_area(screen, cx, cy, &seen.left, &seen.top, &seen.width, &seen.height);
    return seen;
}

// With the image for each scale packed, the display at 96, 144 and 192 DPI
// shows the image drawn for it, pixel for pixel, centred; at 120 the 150 %
// image scaled down to 120 / 144 of its size. The launcher declares no DPI
// awareness: the window is made per-monitor aware for itself.
TEST_F(SplashWine, EachDisplayScaleShowsTheImageDrawnForIt) {
    for (int percent : {100, 150, 200}) {
        write_file(folder() / ("splash" + std::to_string(percent) + ".bmp"),
                   bmp_file(scale_picture(percent)));
    }
    const fs::path launcher = make_launcher(
        {"splash=" + (folder() / "splash100.bmp").string(),
         "splash_150=" + (folder() / "splash150.bmp").string(),
         "splash_200=" + (folder() / "splash200.bmp").string(), "splash_timeout=2"});
    struct Case {
        uint32_t dpi;
        int percent;         // the image shown
        int width, height;   // the window's size, frame included
        bool exact;          // pixel for pixel
    };
    const Case cases[] = {
        {96, 100, 201, 121, true},
        {144, 150, 302, 182, true},
        {192, 200, 402, 242, true},
        {120, 150, 252, 152, false},
    };
    LogPixels log_pixels;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi");
        const Picture image = scale_picture(c.percent);
        const int level = c.percent == 100   ? kBlueLevel100
                          : c.percent == 150 ? kBlueLevel150
                                             : kBlueLevel200;
        std::vector<Seen> exact;
        std::vector<CentreSeen> centre;
        int screen_width = 0, screen_height = 0;
        Report result;
        {
            log_pixels.set(c.dpi);
            ShotSeries shots(folder() / ("shots" + std::to_string(c.dpi)), 60, 300);
            result = start(launcher, {{"STANDIN_SLEEP_MS", "4000"}});
            for (const Shot& shot : shots.finish(60000)) {
                const Picture screen = read_screenshot(shot.file);
                screen_width = screen.width;
                screen_height = screen.height;
                exact.push_back(inspect(screen, image));
                centre.push_back(look_at_centre(screen));
                if (centre.back().lit) measure_inside(screen, level, &centre.back());
                if (centre.back().lit && centre.size() > 1 && !centre[centre.size() - 2].lit) {
                    fs::create_directories(fs::path(CORVANEL_BINARY_DIR) / "test-output");
                    read_screenshot(shot.file, fs::path(CORVANEL_BINARY_DIR) / "test-output" /
                                                   ("splash_" + std::to_string(c.dpi) + "dpi.png"));
                }
                if (!std::getenv("KEEP_SHOTS")) fs::remove(shot.file);
            }
        }
        ASSERT_TRUE(result.started);
        EXPECT_FALSE(result.timed_out);
        EXPECT_TRUE(result.messages.empty());
        EXPECT_EQ(result.exit_status, 259u);
        // The last shot that showed the splash: painted by then.
        size_t up = centre.size();
        for (size_t i = 0; i < centre.size(); ++i) {
            if (centre[i].lit) up = i;
        }
        ASSERT_LT(up, centre.size()) << "no shot showed the splash";
        const CentreSeen& seen = centre[up];
        std::cout << "[ splash ] " << c.dpi << " dpi: window " << seen.width << "x" << seen.height
                  << " at (" << seen.left << ", " << seen.top << "), blue level " << seen.blue
                  << " at the centre; inside the frame " << 100 * seen.off_gradient
                  << " % of the pixels off the gradient, " << 100 * seen.blue_near_level
                  << " % with blue near its level; " << describe(exact[up]) << "\n";
        EXPECT_EQ(seen.width, c.width);
        EXPECT_EQ(seen.height, c.height);
        EXPECT_EQ(seen.left, (screen_width - c.width) / 2);
        EXPECT_EQ(seen.top, (screen_height - c.height) / 2);
        EXPECT_NEAR(seen.blue, level, 2) << "another image is shown";
        EXPECT_LT(seen.off_gradient, 0.05);
        if (c.exact) {
            EXPECT_TRUE(exact[up].pixels_match) << describe(exact[up]);
            EXPECT_TRUE(exact[up].centred) << describe(exact[up]);
            EXPECT_LT(seen.blue_near_level, 0.05) << "the checkerboard is not whole";
        } else {
            // Scaled smoothly: each pixel averages those it covers, so the
            // checkerboard mostly cancels out (picking pixels would keep it).
            EXPECT_GT(seen.blue_near_level, 0.75);
        }
    }
}

}  // namespace
}  // namespace rig
