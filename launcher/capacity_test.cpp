// Every capacity limit of the launch has a defined outcome: a value at the
// limit goes through whole; one past it is refused with a message, status 1
// and nothing started. Nothing is ever cut.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/config_ids.h"
#include "launcher/launch_fixture.h"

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

TEST_F(Capacity, RuntimeExecutablePathOf257CharactersIsTheLongest) {
    // An absolute home of 243 characters and "\bin\javaw.exe" make 257.
    for (const size_t home_length : {243u, 244u, 245u}) {
        SetUp();
        standard_world();
        const std::string home = "D:\\" + std::string(home_length - 3, 'h');
        bundle_runtime(home);
        fake::set_config(CFG_RUNTIME_DIR, home);
        const uint32_t status = launch();
        if (home_length == 243) {
            EXPECT_EQ(status, 0u);
            EXPECT_EQ(only_child().command_line,
                      "\"" + home + "\\bin\\javaw.exe\" -jar \"C:\\Apps\\demo.exe\"");
        } else {
            EXPECT_EQ(status, 1u) << home_length;
            expect_refused();
        }
    }
}

TEST_F(Capacity, RuntimeArgumentsOf2047CharactersAreTheLongest) {
    // -jar "C:\Apps\demo.exe" is 23 characters; a blank and a tail of 2023
    // make 2047.
    for (const size_t tail_length : {2023u, 2024u, 5000u}) {
        SetUp();
        standard_world();
        const std::string tail(tail_length, 't');
        const uint32_t status = launch("\"C:\\Apps\\demo.exe\" " + tail);
        if (tail_length == 2023) {
            EXPECT_EQ(status, 0u);
            EXPECT_EQ(std::string(g_state.runtime_args).size(), 2047u);
            EXPECT_EQ(only_child().command_line,
                      "\"C:\\Apps\\jre\\bin\\javaw.exe\" -jar \"C:\\Apps\\demo.exe\" " + tail);
        } else {
            EXPECT_EQ(status, 1u);
            expect_refused();
        }
    }
}

TEST_F(Capacity, ApplicationArgumentsOf1023CharactersAreTheLongest) {
    for (const size_t length : {1023u, 1024u}) {
        SetUp();
        standard_world();
        const std::string arguments(length, 'a');
        fake::set_config(CFG_APP_ARGUMENTS, arguments);
        const uint32_t status = launch();
        if (length == 1023) {
            EXPECT_EQ(status, 0u);
            EXPECT_EQ(std::string(g_state.runtime_args),
                      "-jar \"C:\\Apps\\demo.exe\" " + arguments);
        } else {
            EXPECT_EQ(status, 1u);
            expect_refused();
        }
    }
}

TEST_F(Capacity, RuntimeOptionsMustLeaveRoomForTheRest) {
    struct Case {
        size_t options;
        bool fits;
    } cases[] = {
        {2047 - 24, true},   // options, a blank and the 23 of the archive part
        {2047 - 23, false},
        {2047, false},       // fills runtime_args alone
        {2048, false},       // does not even fit runtime_args
    };
    for (const Case& c : cases) {
        SetUp();
        standard_world();
        fake::set_config(CFG_RUNTIME_OPTIONS, std::string(c.options, 'o'));
        const uint32_t status = launch();
        EXPECT_EQ(status, c.fits ? 0u : 1u) << c.options;
        if (!c.fits) expect_refused();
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
