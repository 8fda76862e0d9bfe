// Every capacity limit of the launch has a defined outcome: a value at the
// limit goes through whole; one past it is refused with a message, status 1
// and nothing started. Nothing is ever cut.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/config_ids.h"
#include "launcher/launch_fixture.h"
#include "platform/code_page.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using Capacity = LaunchFixture;

const char kTooLong[] = "[Demo] Cannot start the application: the command line is too long.";

// The launcher C:\Apps\demo.exe with its bundled runtime and a title.
void standard_world() {
    bundle_runtime();
    fake::set_config(CFG_MESSAGE_TITLE, "Demo");
    fake::set_config(CFG_RUNTIME_DIR, "jre");
}

void expect_refused() {
    EXPECT_THAT(boxes(), ElementsAre(kTooLong));
    EXPECT_THAT(fake::process().children, IsEmpty());
    // The splash set-up never runs after a refused launch.
    EXPECT_THAT(fake::calls_of("find_resource null"), IsEmpty());
}

TEST_F(Capacity, LauncherPathOf259CharactersIsTheLongest) {
    for (const size_t length : {259u, 260u, 400u}) {
        SetUp();
        const std::string folder = "C:\\" + std::string(length - 3 - 9, 'f');
        const std::string path = folder + "\\demo.exe";
        ASSERT_EQ(path.size(), length);
        fake::process().module_file_name = path;
        fake::files().add_file(path);
        fake::set_config(CFG_RUNTIME_DIR, "D:\\Java");
        fake::set_config(CFG_MIN_VERSION, "1.4.2");
        launch();
        if (length == 259) {
            EXPECT_STREQ(g_state.launcher_path, path.c_str());
            EXPECT_EQ(g_state.last_backslash, static_cast<int32_t>(length - 9));
            EXPECT_THAT(boxes(), ElementsAre("[corvanel] Cannot find Java 1.4.2"));
        } else {
            EXPECT_THAT(boxes(), ElementsAre("[corvanel] Cannot determinate exe file name."));
            EXPECT_STREQ(g_state.launcher_path, "");
            EXPECT_THAT(fake::calls_of("load_library"), IsEmpty());
        }
    }
}

// Texts of a length in UTF-16 units in three scripts: ASCII (a byte a
// unit), CJK (three bytes a unit) and an emoji outside the basic plane (four
// bytes for its two units; an odd count ends in one ASCII letter).
enum class Script { ascii, cjk, emoji };
const Script kScripts[] = {Script::ascii, Script::cjk, Script::emoji};

const char* name_of(Script script) {
    return script == Script::ascii ? "ascii" : script == Script::cjk ? "cjk" : "emoji";
}

std::string of_units(size_t units, Script script) {
    std::string out;
    if (script == Script::ascii) return std::string(units, 'u');
    if (script == Script::cjk) {
        for (size_t i = 0; i < units; ++i) out += "\xE6\x97\xA5";  // 日
        return out;
    }
    for (size_t i = 0; i < units / 2; ++i) out += "\xF0\x9F\x98\x80";  // 😀
    return units % 2 == 0 ? out : out + "e";
}

// The child's command line without any tail, arguments or options:
// "C:\Apps\jre\bin\javaw.exe" -jar "C:\Apps\demo.exe", 51 units.
const std::string kRuntime = "\"C:\\Apps\\jre\\bin\\javaw.exe\"";
const std::string kArchive = "-jar \"C:\\Apps\\demo.exe\"";
const size_t kBareUnits = kRuntime.size() + 1 + kArchive.size();

TEST_F(Capacity, TheChildsCommandLineTakesAtMost32766Units) {
    // Each part that can fill the line, in each script: the line of exactly
    // 32,766 units (CreateProcess's 32,767 with the NUL) starts whole, one
    // unit more is refused.
    enum Part { tail, app_arguments, runtime_options };
    for (const Part part : {tail, app_arguments, runtime_options}) {
        for (const Script script : kScripts) {
            for (const size_t over : {0u, 1u}) {
                SCOPED_TRACE(std::to_string(part) + " " + name_of(script) + " +" +
                             std::to_string(over));
                SetUp();
                standard_world();
                // The part and the blank before it fill what the bare line leaves.
                const std::string text =
                    of_units(kMaxCommandLineUnits - kBareUnits - 1 + over, script);
                std::string expected;
                uint32_t status = 0;
                if (part == tail) {
                    status = launch("\"C:\\Apps\\demo.exe\" " + text);
                    expected = kRuntime + " " + kArchive + " " + text;
                } else if (part == app_arguments) {
                    fake::set_config(CFG_APP_ARGUMENTS, text);
                    status = launch();
                    expected = kRuntime + " " + kArchive + " " + text;
                } else {
                    fake::set_config(CFG_RUNTIME_OPTIONS, text);
                    status = launch();
                    expected = kRuntime + " " + text + " " + kArchive;
                }
                if (over == 0) {
                    EXPECT_EQ(status, 0u);
                    EXPECT_THAT(boxes(), IsEmpty());
                    // Compared without printing: the lines are long.
                    EXPECT_TRUE(only_child().command_line == expected);
                    EXPECT_EQ(platform::utf16_length(expected.c_str()), kMaxCommandLineUnits);
                } else {
                    EXPECT_EQ(status, 1u);
                    expect_refused();
                }
            }
        }
    }
}

TEST_F(Capacity, ValuesPastTheirBuffersAreRefused) {
    // A value of as many bytes as its buffer holds, NUL included, cannot be
    // read whole: the launch is refused, never cut.
    for (const int32_t id : {CFG_APP_ARGUMENTS, CFG_RUNTIME_OPTIONS}) {
        SCOPED_TRACE(id);
        SetUp();
        standard_world();
        fake::set_config(id, std::string(kCommandLineCapacity, 'v'));
        EXPECT_EQ(launch(), 1u);
        expect_refused();
    }
}

// A path Windows takes without long-path support holds 259 UTF-16 units;
// each place the launcher reads or forms a path takes one of exactly that
// many, in any script, and one a unit longer has its defined outcome.
TEST_F(Capacity, EveryPathTakesWhatWindowsTakes) {
    enum Place { own_path, bundled_home, relative_home, registry_home, private_copy };
    struct Case {
        Place place;
        const char* what;
        const char* too_long;  // the message for a path a unit longer; "" none
    };
    const Case cases[] = {
        {own_path, "the launcher's own path", "[corvanel] Cannot determinate exe file name."},
        {bundled_home, "an absolute runtime folder's javaw.exe",
         "[Demo] Cannot find bundled JRE or javaw.exe is missing."},
        {relative_home, "a runtime folder beside the launcher",
         "[Demo] Cannot find bundled JRE or javaw.exe is missing."},
        {registry_home, "a JavaHome of the registry", "[Demo] Cannot find Java 1.4.2"},
        // The copy falls back to the runtime's own javaw.exe in silence.
        {private_copy, "the private copy", ""},
    };
    const std::string exe = "\\bin\\javaw.exe";
    for (const Case& c : cases) {
        for (const Script script : kScripts) {
            for (const size_t over : {0u, 1u}) {
                SCOPED_TRACE(std::string(c.what) + " " + name_of(script) + " +" +
                             std::to_string(over));
                SetUp();
                std::string launcher = "C:\\Apps\\demo.exe";
                std::string started;  // the runtime executable that starts
                // A folder "D:\<filler>" whose path with `suffix` takes
                // exactly 259 units, and `over` more.
                auto folder_for = [&](size_t suffix_units) {
                    return "D:\\" + of_units(kMaxPathUnits - 3 - suffix_units + over, script);
                };
                switch (c.place) {
                    case own_path: {
                        launcher = folder_for(9) + "\\demo.exe";
                        fake::process().module_file_name = launcher;
                        fake::files().add_file(launcher);
                        bundle_runtime("C:\\Apps\\jre");
                        fake::set_config(CFG_RUNTIME_DIR, "C:\\Apps\\jre");
                        started = "C:\\Apps\\jre" + exe;
                        break;
                    }
                    case bundled_home: {
                        const std::string home = folder_for(exe.size());
                        bundle_runtime(home);
                        fake::set_config(CFG_RUNTIME_DIR, home);
                        started = home + exe;
                        break;
                    }
                    case relative_home: {
                        launcher = folder_for(4 + exe.size()) + "\\d.exe";
                        const std::string home = launcher.substr(0, launcher.size() - 6) + "\\jre";
                        fake::process().module_file_name = launcher;
                        fake::files().add_file(launcher);
                        bundle_runtime(home);
                        fake::set_config(CFG_RUNTIME_DIR, "jre");
                        started = home + exe;
                        break;
                    }
                    case registry_home: {
                        const std::string home = folder_for(exe.size());
                        fake::set_config(CFG_RUNTIME_DIR, "jre");
                        fake::set_config(CFG_MIN_VERSION, "1.4.2");
                        fake::registry().set_string(
                            "SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.8", "JavaHome", home);
                        fake::files().add_file(home + exe, 50000);
                        started = home + exe;
                        break;
                    }
                    case private_copy: {
                        const std::string copy_name = "\\corvanel-tmp\\demo.exe";
                        const std::string home = folder_for(copy_name.size());
                        bundle_runtime(home);
                        fake::set_config(CFG_RUNTIME_DIR, home);
                        fake::set_config(CFG_PRIVATE_RUNTIME_COPY, "true");
                        started = over == 0 ? home + copy_name : home + exe;
                        break;
                    }
                }
                // The entries go to the launcher's file as the case names it.
                fake::set_config(CFG_MESSAGE_TITLE, "Demo");
                const uint32_t status = launch("\"" + launcher + "\"");
                if (over == 0 || c.too_long[0] == '\0') {
                    EXPECT_EQ(status, 0u);
                    EXPECT_THAT(boxes(), IsEmpty());
                    EXPECT_EQ(only_child().command_line,
                              "\"" + started + "\" -jar \"" + launcher + "\"");
                    if (c.place != own_path && over == 0) {
                        EXPECT_EQ(platform::utf16_length(started.c_str()), kMaxPathUnits);
                    }
                } else {
                    EXPECT_EQ(status, 1u);
                    EXPECT_THAT(boxes(), ElementsAre(c.too_long));
                    EXPECT_THAT(fake::process().children, IsEmpty());
                }
            }
        }
    }
}

TEST_F(Capacity, ValuesTooLongForTheirFieldReadAsMissing) {
    standard_world();
    fake::set_config(CFG_MESSAGE_TITLE, std::string(128, 'T'));
    fake::set_config(CFG_CHANGE_DIR, "true      ");
    fake::set_config(CFG_MIN_VERSION, std::string(128, '1'));
    fake::set_config(CFG_RUNTIME_DIR, std::string(260, 'r'));
    EXPECT_EQ(launch(), 1u);
    // The title keeps its default, the flag is off, the runtime folder is
    // taken as not configured and the minimum as missing.
    EXPECT_THAT(boxes(),
                ElementsAre("[corvanel] Cannot find bundled JRE or javaw.exe is missing."));
    EXPECT_STREQ(g_state.working_dir, "");
    EXPECT_THAT(fake::calls_of("file_status_query"), IsEmpty());
}

TEST_F(Capacity, TitleOf127CharactersIsReadWhole) {
    bundle_runtime();
    fake::set_config(CFG_RUNTIME_DIR, "jre");
    fake::set_config(CFG_MESSAGE_TITLE, std::string(127, 'T'));
    fake::process().create_process_error = 2;
    EXPECT_EQ(launch(), 1u);
    ASSERT_EQ(fake::message_boxes().shown.size(), 1u);
    EXPECT_EQ(fake::message_boxes().shown[0].caption, std::string(127, 'T'));
}

// Makes each call of a whole launch fail in turn, once: every outcome stays
// one of the defined ones. Status 0 only with a child started and no
// message; status 1 with nothing started; never more than one message.
TEST_F(Capacity, EveryFailedCallLeadsToADefinedOutcome) {
    auto world = [] {
        standard_world();
        fake::set_config(CFG_CHANGE_DIR, "true");
        fake::set_config(CFG_MIN_VERSION, "1.4.2");
        fake::set_config(CFG_RUNTIME_OPTIONS, "-Xmx256m");
        fake::set_config(CFG_APP_ARGUMENTS, "-config default.cfg");
    };
    world();
    ASSERT_EQ(launch("\"C:\\Apps\\demo.exe\" a b"), 0u);
    const uint64_t calls = fake::call_count();
    ASSERT_GT(calls, 20u);
    for (uint64_t n = 1; n <= calls; ++n) {
        SetUp();
        world();
        fake::fail_call(n);
        const uint32_t status = launch("\"C:\\Apps\\demo.exe\" a b");
        const std::string failed = fake::calls().at(n - 1);
        EXPECT_LE(fake::message_boxes().shown.size(), 1u) << failed;
        if (status == 0) {
            EXPECT_THAT(boxes(), IsEmpty()) << failed;
            EXPECT_EQ(fake::process().children.size(), 1u) << failed;
        } else {
            EXPECT_EQ(status, 1u) << failed;
            EXPECT_THAT(fake::process().children, IsEmpty()) << failed;
        }
        EXPECT_TRUE(fake::registry().open_keys.empty()) << failed;
    }
}

}  // namespace
