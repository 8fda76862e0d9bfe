// Starting the child: the change of folder with its drive record, the
// existence test and CreateProcessA.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/text.h"
#include "launcher/launch_fixture.h"
#include "launcher/start_application.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using StartApplication = LaunchFixture;

void prepare(const char* exe_path, const char* working_dir = "") {
    text::copy(g_state.runtime_exe_path, exe_path);
    text::copy(g_state.working_dir, working_dir);
    text::copy(g_state.runtime_args, "-jar \"C:\\Apps\\demo.exe\"");
}

TEST_F(StartApplication, StartsTheRuntimeWithTheQuotedFirstItem) {
    fake::files().add_file("C:\\R\\bin\\javaw.exe", 10);
    prepare("C:\\R\\bin\\javaw.exe");
    platform::ProcessHandle process = start_application();
    const fake::Child& child = only_child();
    EXPECT_EQ(process, child.process);
    EXPECT_EQ(child.application, "C:\\R\\bin\\javaw.exe");
    EXPECT_EQ(child.command_line, "\"C:\\R\\bin\\javaw.exe\" -jar \"C:\\Apps\\demo.exe\"");
    EXPECT_TRUE(child.thread_closed);
    EXPECT_FALSE(child.process_closed);
    // No environment block: the child has the launcher's environment.
    EXPECT_EQ(child.environment, fake::files().environment);
    EXPECT_THAT(fake::calls_of("get_file_attributes"),
                ElementsAre("get_file_attributes C:\\R\\bin\\javaw.exe"));
}

TEST_F(StartApplication, ChangesFolderAndRecordsItForItsDrive) {
    struct Case {
        const char* launcher_folder;  // working_dir
        const char* current_before;
        const char* child_folder;
        const char* record;  // the "=X:" record's name, or null for none
    } cases[] = {
        {"C:\\Apps", "D:\\Work", "C:\\Apps", "=C:"},
        {"d:\\tools\\app", "C:\\Apps", "d:\\tools\\app", "=D:"},
        // The bare drive of a launcher in a drive's root: the current folder
        // of that drive, which here is the one the launcher started in.
        {"C:", "C:\\Apps", "C:\\Apps", "=C:"},
        {"\\\\srv\\share\\app", "C:\\Apps", "\\\\srv\\share\\app", nullptr},
        // A folder that cannot be entered: no record, the child starts where
        // the launcher is.
        {"C:\\Gone", "C:\\Apps", "C:\\Apps", nullptr},
    };
    for (const Case& c : cases) {
        SetUp();
        fake::files().add_file("C:\\R\\bin\\javaw.exe", 10);
        fake::files().add_folder("D:\\Work");
        fake::files().add_folder("D:\\Tools\\App");
        fake::files().add_file("\\\\srv\\share\\app\\demo.exe");
        fake::files().current_dir = c.current_before;
        prepare("C:\\R\\bin\\javaw.exe", c.launcher_folder);
        ASSERT_NE(start_application(), platform::kInvalidHandle) << c.launcher_folder;
        const fake::Child& child = only_child();
        EXPECT_EQ(child.current_dir, c.child_folder) << c.launcher_folder;
        if (c.record == nullptr) {
            EXPECT_THAT(fake::calls_of("set_environment_variable"), IsEmpty());
        } else {
            EXPECT_THAT(fake::calls_of("set_environment_variable"),
                        ElementsAre(std::string("set_environment_variable ") + c.record + "=" +
                                    c.child_folder));
            EXPECT_EQ(child.environment.at(c.record), c.child_folder);
        }
        EXPECT_THAT(boxes(), IsEmpty());
    }
}

struct ExistenceCase {
    const char* exe_path;
    std::vector<const char*> present;  // files there, besides the folder entries
    const char* application;           // started, or null when the start fails
    uint32_t error;
};

TEST_F(StartApplication, ExistenceTestWithTheDotRule) {
    const ExistenceCase cases[] = {
        {"C:\\R\\tmp\\demo.exe", {"C:\\R\\tmp\\demo.exe"}, "C:\\R\\tmp\\demo.exe", 0},
        {"C:\\R\\tmp\\demo", {"C:\\R\\tmp\\demo.exe"}, "C:\\R\\tmp\\demo.exe", 0},
        {"C:\\R\\tmp\\demo",
         {"C:\\R\\tmp\\demo.bat", "C:\\R\\tmp\\demo.cmd", "C:\\R\\tmp\\demo.exe"},
         "C:\\R\\tmp\\demo.exe", 0},
        {"C:\\R\\tmp\\demo", {"C:\\R\\tmp\\demo.cmd", "C:\\R\\tmp\\demo.com"},
         "C:\\R\\tmp\\demo.com", 0},
        {"C:\\R\\tmp\\demo", {"C:\\R\\tmp\\demo.cmd"}, "C:\\R\\tmp\\demo.cmd", 0},
        // A dot in a folder name is no extension; a slash ends an element too.
        {"C:\\R.1\\tmp\\demo", {"C:\\R.1\\tmp\\demo.exe"}, "C:\\R.1\\tmp\\demo.exe", 0},
        {"C:\\R\\t.x/demo", {"C:\\R\\t.x\\demo.exe"}, "C:\\R\\t.x/demo.exe", 0},
        {"C:\\R\\tmp\\demo", {"C:\\R\\tmp\\other.exe"}, nullptr, 2},
        {"C:\\R\\tmp\\demo", {}, nullptr, 3},
        {"C:\\R\\tmp\\demo.exe", {"C:\\R\\tmp\\other.exe"}, nullptr, 2},
        {"C:\\R\\none\\demo.exe", {"C:\\R\\tmp\\other.exe"}, nullptr, 3},
    };
    for (const ExistenceCase& c : cases) {
        SetUp();
        for (const char* file : c.present) fake::files().add_file(file, 10);
        prepare(c.exe_path);
        platform::ProcessHandle process = start_application();
        if (c.application == nullptr) {
            EXPECT_EQ(process, platform::kInvalidHandle) << c.exe_path;
            EXPECT_EQ(g_state.start_error, c.error) << c.exe_path;
            EXPECT_THAT(fake::calls_of("create_process"), IsEmpty());
            continue;
        }
        ASSERT_NE(process, platform::kInvalidHandle) << c.exe_path;
        EXPECT_EQ(only_child().application, c.application);
        // The first item keeps the name as it was, with no extension added.
        EXPECT_EQ(only_child().command_line,
                  std::string("\"") + c.exe_path + "\" -jar \"C:\\Apps\\demo.exe\"");
    }
}

// The command line is built in a buffer of kCommandLineCapacity bytes, which
// holds any line the launch lets through (it measures the line in UTF-16
// units first); one a byte longer, reaching the start all the same, fails as
// out of memory before any test of the file.
TEST_F(StartApplication, TheCommandLineFillsItsBufferExactly) {
    const std::string path = "C:\\R\\bin\\javaw.exe";
    // The quoted path and its blank take the path and three bytes.
    const size_t room = kCommandLineCapacity - 1 - path.size() - 3;
    for (const size_t length : {room, room + 1}) {
        SetUp();
        fake::files().add_file(path, 10);
        prepare(path.c_str());
        const std::string arguments(length, 'a');
        text::copy(g_state.runtime_args, arguments.c_str());
        const platform::ProcessHandle process = start_application();
        if (length == room) {
            ASSERT_NE(process, platform::kInvalidHandle);
            EXPECT_EQ(only_child().command_line, "\"" + path + "\" " + arguments);
            continue;
        }
        EXPECT_EQ(process, platform::kInvalidHandle);
        EXPECT_EQ(g_state.start_error, 8u);
        EXPECT_THAT(fake::calls_of("get_file_attributes"), IsEmpty());
    }
}

TEST_F(StartApplication, NoDotTestsTheFourExtensionsInOrder) {
    fake::files().add_folder("C:\\R\\tmp");
    prepare("C:\\R\\tmp\\demo");
    EXPECT_EQ(start_application(), platform::kInvalidHandle);
    EXPECT_THAT(fake::calls_of("get_file_attributes"),
                ElementsAre("get_file_attributes C:\\R\\tmp\\demo.com",
                            "get_file_attributes C:\\R\\tmp\\demo.exe",
                            "get_file_attributes C:\\R\\tmp\\demo.bat",
                            "get_file_attributes C:\\R\\tmp\\demo.cmd"));
    EXPECT_EQ(g_state.start_error, 2u);
}

TEST_F(StartApplication, AFolderPassesTheTestAndTheStartGivesTheError) {
    fake::files().add_folder("C:\\R\\bin\\javaw.exe");
    prepare("C:\\R\\bin\\javaw.exe");
    EXPECT_EQ(start_application(), platform::kInvalidHandle);
    EXPECT_THAT(fake::calls_of("create_process"), testing::SizeIs(1));
    EXPECT_EQ(g_state.start_error, 5u);
}

TEST_F(StartApplication, ARelativeRuntimeResolvesAfterTheChangeOfFolder) {
    fake::files().add_file("C:\\Apps\\jre\\bin\\javaw.exe", 10);
    fake::files().add_folder("D:\\Work");
    fake::files().current_dir = "D:\\Work";
    prepare("jre\\bin\\javaw.exe", "C:\\Apps");
    ASSERT_NE(start_application(), platform::kInvalidHandle);
    EXPECT_EQ(only_child().image_path, "C:\\Apps\\jre\\bin\\javaw.exe");
}

// A failed start through the whole launch: the message carries the text of
// the failing step's code.
TEST_F(StartApplication, FailureMessagesThroughTheLaunch) {
    struct Case {
        std::function<void()> world;
        const char* text;
    } cases[] = {
        {[] { fake::files().find("C:\\Apps\\jre\\bin\\javaw.exe")->not_executable = true; },
         "Exec format error"},
        {[] { fake::process().create_process_error = 8; }, "Not enough space"},
        {[] { fake::process().create_process_error = 87; }, "Invalid argument"},
        // The runtime gone between the selection and the start.
        {[] { fake::fail_call_of("get_file_attributes", 1, false, 2); },
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        SetUp();
        bundle_runtime();
        fake::set_config(111, "Demo");
        fake::set_config(101, "jre");
        c.world();
        EXPECT_EQ(launch(), 1u);
        EXPECT_THAT(boxes(),
                    ElementsAre(std::string("[Demo] Error occured while starting the "
                                            "application...\n") +
                                c.text));
    }
}

}  // namespace
