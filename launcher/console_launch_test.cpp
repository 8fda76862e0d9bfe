// The console flavour from process start to exit, against the fake
// platform: java.exe everywhere the GUI launcher takes javaw.exe, failures
// as one line on standard error and never a window, the download page
// named, console control events left to the child, and always a wait for
// the child whose status comes back whole.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "config/config_ids.h"
#include "launcher/flavours.h"
#include "launcher/image/host.h"
#include "launcher/launch_fixture.h"
#include "platform/console.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class ConsoleLaunch : public LaunchFixture {
   protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        use_flavour(kConsoleFlavour);
    }
    void TearDown() override {
        use_flavour(kGuiFlavour);
        LaunchFixture::TearDown();
    }
};

const std::string kJava = "C:\\Apps\\jre\\bin\\java.exe";

// A bundled runtime with both executables, as a real one has them.
void bundled_world() {
    fake::set_config(CFG_MESSAGE_TITLE, "Demo");
    fake::set_config(CFG_RUNTIME_DIR, "jre");
    bundle_runtime();
    fake::files().add_file(kJava, 40000);
}

// The operations of the calls made, in order.
std::vector<std::string> ops() {
    std::vector<std::string> out;
    for (const std::string& record : fake::calls())
        out.push_back(record.substr(0, record.find(' ')));
    return out;
}

size_t first_of(const std::string& op) {
    const std::vector<std::string> all = ops();
    return static_cast<size_t>(std::find(all.begin(), all.end(), op) - all.begin());
}

void expect_no_window() {
    for (const char* op : {"message_box", "create_window", "set_timer", "load_image",
                           "shell_execute", "get_message"})
        EXPECT_THAT(fake::calls_of(op), IsEmpty()) << op;
}

TEST_F(ConsoleLaunch, StartsJavaExeWaitsAndReturnsTheChildsWholeStatus) {
    for (const uint32_t status : {0u, 3u, 259u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(status);
        fake::reset();
        reset_launch_state();
        bundled_world();
        // Neither the wait flag nor the splash entries change anything.
        fake::set_config(CFG_SPLASH, "true");
        fake::set_config(CFG_SPLASH_TIMEOUT, "5");
        fake::process().exit_status_at_wait = status;

        EXPECT_EQ(launch("\"C:\\Apps\\demo.exe\" a \"b c\""), status);
        const fake::Child& child = only_child();
        EXPECT_EQ(child.application, kJava);
        EXPECT_EQ(child.command_line, "\"" + kJava + "\" -jar \"C:\\Apps\\demo.exe\" a \"b c\"");
        EXPECT_TRUE(child.ended);
        EXPECT_EQ(fake::console().standard_error, "");
        expect_no_window();
        // The handler is in place before the child starts; the wait comes
        // after the start, and the status is read once the child has ended.
        EXPECT_LT(first_of("add_console_ctrl_handler"), first_of("create_process"));
        EXPECT_LT(first_of("create_process"), first_of("wait_for_process"));
        EXPECT_LT(first_of("wait_for_process"), first_of("get_exit_code_process"));
        // The service entry (130) is asked after right after the title. A
        // status but 0 may ask for a restart: the entry that says which is
        // read then, through the main module.
        std::vector<std::string> reads = {"lib1 111", "lib1 130", "lib1 116", "lib1 122", "lib1 117",
                                          "lib1 109", "lib1 118", "lib1 110",
                                          "lib1 101", "lib1 202", "lib1 201"};
        if (status != 0) reads.push_back("null 126");
        EXPECT_EQ(config_reads(), reads);
    }
}

// Ctrl+C and Ctrl+Break reach every process of the console; the launcher's
// handler takes them all and does nothing, so the launcher stays to return
// the child's status. The handler is added, never the null handler that
// would make the child ignore Ctrl+C too.
TEST_F(ConsoleLaunch, ControlEventsAreHandledByDoingNothing) {
    bundled_world();
    launch();
    ASSERT_EQ(fake::console().ctrl_handlers.size(), 1u);
    platform::ConsoleCtrlHandler handler = fake::console().ctrl_handlers.front();
    ASSERT_NE(handler, nullptr);
    for (const uint32_t event :
         {uint32_t{platform::kCtrlCEvent}, uint32_t{platform::kCtrlBreakEvent}, 2u})
        EXPECT_EQ(handler(event), 1) << event;
}

TEST_F(ConsoleLaunch, APrivateCopyIsALinkToJavaExe) {
    bundled_world();
    fake::set_config(CFG_PRIVATE_RUNTIME_COPY, "true");
    launch();
    EXPECT_THAT(fake::calls_of("create_hard_link"),
                ElementsAre("create_hard_link C:\\Apps\\jre\\corvanel-tmp\\demo.exe -> " + kJava));
    EXPECT_EQ(only_child().application, "C:\\Apps\\jre\\corvanel-tmp\\demo.exe");
    EXPECT_EQ(fake::files().find("C:\\Apps\\jre\\corvanel-tmp\\demo.exe")->file_id,
              fake::files().find(kJava)->file_id);
}

struct FailureCase {
    const char* what;
    std::function<void()> world;
    const char* line;
};

// Every failure of the launch is one line on standard error and status 1,
// with no message box and no window.
TEST_F(ConsoleLaunch, EachFailureIsOneLineOnStandardErrorAndStatus1) {
    const FailureCase cases[] = {
        {"own path", [] { fake::process().module_file_name_error = 5; },
         "corvanel: Cannot determinate exe file name.\r\n"},
        {"own file", [] { fake::process().load_library_error = 2; },
         "corvanel: Cannot find file: C:\\Apps\\demo.exe\r\n"},
        {"only javaw.exe bundled",
         [] {
             fake::set_config(CFG_MESSAGE_TITLE, "Demo");
             fake::set_config(CFG_RUNTIME_DIR, "jre");
             bundle_runtime();
         },
         "Demo: Cannot find bundled JRE or java.exe is missing.\r\n"},
        {"no installed runtime, the configured page",
         [] {
             fake::set_config(CFG_MESSAGE_TITLE, "Demo");
             fake::set_config(CFG_MIN_VERSION, "1.8");
             fake::set_config(CFG_MAX_VERSION, "21");
             fake::set_config(CFG_DOWNLOAD_URL, "https://example.test/java");
         },
         "Demo: Cannot find Java 1.8 - 21; download it from https://example.test/java\r\n"},
        {"no installed runtime, the default page",
         [] {
             fake::set_config(CFG_MESSAGE_TITLE, "Demo");
             fake::set_config(CFG_MIN_VERSION, "1.8");
             fake::set_config(CFG_DOWNLOAD_URL, "file:///C:/evil.exe");
         },
         "Demo: Cannot find Java 1.8; download it from https://www.java.com/download/\r\n"},
        {"installed runtime without java.exe",
         [] {
             fake::set_config(CFG_MESSAGE_TITLE, "Demo");
             fake::set_config(CFG_MIN_VERSION, "1.8");
             fake::registry().set_string("SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.8",
                                         "JavaHome", "C:\\Java\\jre8");
             fake::files().add_file("C:\\Java\\jre8\\bin\\javaw.exe", 100);
         },
         "Demo: Java found, but java.exe seems to be missing.\r\n"},
        {"start fails",
         [] {
             bundled_world();
             fake::process().create_process_error = 5;
         },
         "Demo: Error occured while starting the application... Permission denied\r\n"},
        {"command line too long",
         [] {
             bundled_world();
             fake::set_config(CFG_RUNTIME_OPTIONS, std::string(kMaxCommandLineUnits, 'x'));
         },
         "Demo: Cannot start the application: the command line is too long.\r\n"},
        {"wait fails",
         [] {
             bundled_world();
             fake::fail_call_of("wait_for_process", 1);
         },
         "Demo: Cannot wait for the application to end.\r\n"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        fake::reset();
        reset_launch_state();
        c.world();
        EXPECT_EQ(launch(), 1u);
        EXPECT_EQ(fake::console().standard_error, c.line);
        EXPECT_EQ(fake::calls_of("write_standard_error").size(), 1u);
        expect_no_window();
    }
}

// A launcher with no standard error (its handle closed by whoever started
// it) still fails with status 1.
TEST_F(ConsoleLaunch, WithoutStandardErrorAFailureIsStillStatus1) {
    fake::console().has_standard_error = false;
    fake::set_config(CFG_RUNTIME_DIR, "jre");
    EXPECT_EQ(launch(), 1u);
    EXPECT_EQ(fake::calls_of("write_standard_error").size(), 1u);
    EXPECT_THAT(fake::process().children, IsEmpty());
    expect_no_window();
}

// A title and a message of the largest sizes make one whole line.
TEST_F(ConsoleLaunch, TheLongestLineIsWrittenWhole) {
    const std::string title(127, 't');
    const std::string url = "https://" + std::string(1015, 'u');
    fake::set_config(CFG_MESSAGE_TITLE, title);
    fake::set_config(CFG_MIN_VERSION, std::string(127, '1'));
    fake::set_config(CFG_MAX_VERSION, std::string(127, '2'));
    fake::set_config(CFG_DOWNLOAD_URL, url);
    EXPECT_EQ(launch(), 1u);
    EXPECT_EQ(fake::console().standard_error,
              title + ": Cannot find Java " + std::string(127, '1') + " - " +
                  std::string(127, '2') + "; download it from " + url + "\r\n");
}

}  // namespace
