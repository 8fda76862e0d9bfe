// Command lines and folders as long as Windows takes them: a drop of many
// files reaches the child whole, a command line of CreateProcess's 32,766
// units (32,767 with the NUL) starts and one a unit longer is refused on
// both flavours, and a folder whose name's characters take three or four
// bytes each in UTF-8 starts the runtime, with and without the private copy.
// Every launcher is started with CreateProcessW, so that its command line
// and folder hold what the ANSI code page cannot.
#include <string>
#include <vector>

#include "config/capacities.h"
#include "tests/wine/launch_fixture.h"

namespace rig {
namespace {

const std::string kCjk = "\xE6\x97\xA5";        // 日, one unit, three bytes
const std::string kEmoji = "\xF0\x9F\x98\x80";  // 😀, two units, four bytes

std::string repeated(const std::string& piece, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += piece;
    return out;
}

// UTF-16 units of a UTF-8 text.
size_t units_of(const std::string& text) {
    size_t units = 0;
    for (unsigned char c : text) units += ((c & 0xC0) != 0x80) + (c >= 0xF0);
    return units;
}

// A host path inside drive C as its Windows path, in UTF-8 (the wide start
// takes UTF-8; windows_path gives the ANSI code page's bytes).
std::string utf8_path(const fs::path& host) {
    std::string out =
        "C:\\" + host.lexically_normal().lexically_relative(drive_c().lexically_normal()).generic_string();
    for (char& c : out) {
        if (c == '/') c = '\\';
    }
    return out;
}

std::string utf8_child_line(const fs::path& runtime, const fs::path& exe, const std::string& tail) {
    return "\"" + utf8_path(runtime) + "\" -jar \"" + utf8_path(exe) + "\" " + tail;
}

class LongLineTest : public LaunchTest {
   protected:
    void SetUp() override {
        LaunchTest::SetUp();
        fs::remove_all(long_root());
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(long_root());
        LaunchTest::TearDown();
    }
    static fs::path long_root() { return drive_c() / "L"; }

    // Starts `exe` (a host path) from its folder with CreateProcessW and the
    // tail after its quoted path; `streams` for the console flavour.
    Report start_wide(const fs::path& exe, const std::string& tail, bool streams = false) {
        Start start;
        start.wide = true;
        start.application = utf8_path(exe);
        start.command_line = "\"" + start.application + "\"" + (tail.empty() ? "" : " " + tail);
        start.folder = utf8_path(exe.parent_path());
        start.streams = streams;
        start.timeout_ms = 40000;
        return run(start);
    }
    static fs::path pack_launcher(const fs::path& exe, const std::vector<std::string>& settings,
                                  bool console = false) {
        Pack pack;
        pack.out = exe;
        pack.settings = settings;
        pack.console = console;
        rig::pack(pack);
        return exe;
    }
};

// 100 dropped files of 200 characters each, as the shell passes them: each
// in quotes, some with blanks, some with quotes of their own, a quarter in
// CJK and emoji. 20,300 units in all.
std::string dropped_files() {
    std::string tail;
    for (int i = 0; i < 100; ++i) {
        std::string name;
        switch (i % 4) {
            case 0:
                name = "C:\\Users\\me\\Documents\\" + std::string(178, 'a');
                break;
            case 1:
                name = "C:\\My Files\\a report " + std::string(169, 'b') + " v2.txt";
                break;
            case 2:
                name = "say \\\"hi\\\" " + std::string(188, 'c');
                break;
            default:
                // 120 CJK characters and 80 emoji: 200 characters, 280 units.
                name = repeated(kCjk, 120) + repeated(kEmoji, 80);
                break;
        }
        tail += (i == 0 ? "\"" : " \"") + name + "\"";
    }
    return tail;
}

TEST_F(LongLineTest, ADropOfAHundredLongNamesReachesTheChildExactly) {
    install_standin(folder() / "jre");
    const fs::path exe = pack_launcher(folder() / "drop.exe", {"runtime_dir=jre"});
    const std::string tail = dropped_files();
    ASSERT_GT(units_of(tail), 20000u);
    Report report = start_wide(exe, tail);
    EXPECT_EQ(report.exit_status, 0u);
    ASSERT_TRUE(report.messages.empty()) << report.messages[0].text;
    std::vector<RuntimeStart> starts = runtime_starts(1);
    ASSERT_EQ(starts.size(), 1u);
    // Compared without printing the whole line on a difference.
    const std::string expected = child_line(folder() / "jre" / "bin" / "javaw.exe", exe, tail);
    EXPECT_TRUE(starts[0].command_line_w == expected)
        << units_of(starts[0].command_line_w) << " units came, " << units_of(expected)
        << " were sent";
}

// The child's command line of exactly the limit starts whole; one a unit
// longer gives the message (console: its line) and status 1. The tail is
// CJK, so the line takes some 98,000 bytes in UTF-8: more than an ANSI
// command line's 65,535.
TEST_F(LongLineTest, TheChildsCommandLineTakes32766UnitsOnBothFlavours) {
    install_standin(folder() / "jre");
    install_console_standin(folder() / "jre");
    const std::string kTooLong = "Cannot start the application: the command line is too long.";
    for (const bool console : {false, true}) {
        const fs::path exe =
            pack_launcher(folder() / (console ? "tool.exe" : "gui.exe"),
                          {"runtime_dir=jre", "message_title=Long"}, console);
        const fs::path runtime = folder() / "jre" / "bin" / (console ? "java.exe" : "javaw.exe");
        const size_t bare = units_of(child_line(runtime, exe)) + 1;  // and the tail's blank
        for (const size_t over : {0u, 1u}) {
            SCOPED_TRACE(std::string(console ? "console" : "gui") + " +" + std::to_string(over));
            // The last unit ASCII, so that one more changes the count by one.
            const std::string tail = repeated(kCjk, kMaxCommandLineUnits - bare - 1) + "z" +
                                     (over ? "z" : "");
            fs::remove(standin_record());
            Report report = start_wide(exe, tail, console);
            ASSERT_TRUE(report.started) << report.error;
            if (over == 0) {
                EXPECT_EQ(report.exit_status, 0u);
                EXPECT_TRUE(report.messages.empty());
                std::vector<RuntimeStart> starts = runtime_starts(1);
                ASSERT_EQ(starts.size(), 1u);
                const std::string expected = child_line(runtime, exe, tail);
                EXPECT_EQ(units_of(expected), kMaxCommandLineUnits);
                EXPECT_TRUE(starts[0].command_line_w == expected)
                    << units_of(starts[0].command_line_w) << " units came";
                continue;
            }
            EXPECT_EQ(report.exit_status, 1u);
            if (console) {
                EXPECT_TRUE(report.messages.empty());
                EXPECT_EQ(report.standard_error, "Long: " + kTooLong + "\r\n");
            } else {
                ASSERT_EQ(report.messages.size(), 1u);
                EXPECT_EQ(report.messages[0].caption, "Long");
                EXPECT_EQ(report.messages[0].text, kTooLong);
            }
            EXPECT_TRUE(runtime_starts(1, 1000).empty()) << "a runtime was started";
        }
    }
}

// A launcher in folders whose names hold 120 characters of three and four
// bytes each (a Linux file name holds 255 bytes, so they are two folders of
// 60): its path is some 400 bytes, far past 260, yet fewer than 259 units.
TEST_F(LongLineTest, AFolderOfCjkAndEmojiStartsTheRuntimeWithAndWithoutTheCopy) {
    struct Case {
        const char* what;
        std::string name;  // each of the two folders
    };
    const Case cases[] = {
        {"CJK", repeated(kCjk, 60)},
        {"CJK and emoji", repeated(kCjk + kEmoji, 30)},
    };
    for (const Case& c : cases) {
        for (const bool copy : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (copy ? " with the copy" : ""));
            // Near the root: the test's own folder's name would take 80 units.
            const fs::path place = long_root() / (copy ? "copy" : "plain") / c.name / c.name;
            install_standin(place / "jre");
            std::vector<std::string> settings = {"runtime_dir=jre"};
            if (copy) settings.push_back("private_runtime_copy=true");
            const fs::path exe = pack_launcher(place / "app.exe", settings);
            const fs::path runtime =
                copy ? place / "jre" / "corvanel-tmp" / "app.exe" : place / "jre" / "bin" / "javaw.exe";
            ASSERT_GT(utf8_path(runtime).size(), 380u);
            ASSERT_LT(units_of(utf8_path(runtime)), 259u);
            fs::remove(standin_record());
            Report report = start_wide(exe, "a");
            EXPECT_EQ(report.exit_status, 0u);
            ASSERT_TRUE(report.messages.empty()) << report.messages[0].text;
            std::vector<RuntimeStart> starts = runtime_starts(1);
            ASSERT_EQ(starts.size(), 1u);
            EXPECT_EQ(starts[0].command_line_w, utf8_child_line(runtime, exe, "a"));
            EXPECT_TRUE(fs::exists(runtime));
            EXPECT_EQ(fs::exists(place / "jre" / "corvanel-tmp"), copy);
        }
    }
}

}  // namespace
}  // namespace rig
