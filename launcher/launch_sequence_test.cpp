// The launch from process start to exit, against the fake platform.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "config/config_ids.h"
#include "launcher/launch_fixture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using LaunchSequence = LaunchFixture;

// The worked example: C:\Apps\demo.exe started from C:\Apps with two
// arguments after two blanks, its runtime beside it in jre.
void worked_example_world() {
    // With no argument the runtime lands in the jre folder beside the launcher, which is why the
    // tests expect C:\Apps\jre\bin\javaw.exe.
    bundle_runtime();
    fake::set_config(CFG_RUNTIME_DIR, "jre");
    fake::set_config(CFG_CHANGE_DIR, "true");
    fake::set_config(CFG_RUNTIME_OPTIONS, "-Xmx256m");
    fake::set_config(CFG_APP_ARGUMENTS, "-config default.cfg");
}

// Pins the order of the child's command line: quoted runtime, configured options, -jar with the
// launcher's own file, configured arguments, then the user's arguments.
TEST_F(LaunchSequence, WorkedExampleStartsTheChildToTheByte) {
    worked_example_world();
    // The two blanks after the quoted program name do not reach the child: its line has a single
    // blank between default.cfg and report.txt.
    EXPECT_EQ(launch("\"C:\\Apps\\demo.exe\"  report.txt --fast"), 0u);

    EXPECT_THAT(boxes(), IsEmpty());
    const fake::Child& child = only_child();
    // The first item is the runtime beside the launcher, made absolute.
    EXPECT_EQ(child.command_line,
              "\"C:\\Apps\\jre\\bin\\javaw.exe\" -Xmx256m -jar \"C:\\Apps\\demo.exe\" -config "
              "default.cfg report.txt --fast");
    EXPECT_EQ(child.application, "C:\\Apps\\jre\\bin\\javaw.exe");
    EXPECT_EQ(child.current_dir, "C:\\Apps");
    // Windows keeps the current folder of a drive in a hidden variable such as "=C:", so this
    // entry has to agree with the folder the child starts in.
    EXPECT_EQ(child.environment.at("=C:"), "C:\\Apps");
    // Counting from 0, the last backslash of C:\Apps\demo.exe is at index 7. prepare_launch copies
    // that many bytes into working_dir, which gives C:\Apps without a trailing backslash.
    EXPECT_EQ(g_state.last_backslash, 7);
    EXPECT_STREQ(g_state.working_dir, "C:\\Apps");
    EXPECT_TRUE(child.thread_closed);
    // The process handle has to stay open because WinMain stores it in the launch state before it
    // runs the flavour's after_start step.
    EXPECT_FALSE(child.process_closed);
    EXPECT_EQ(g_state.child_process, child.process);
}

// The library search is restricted before any call that could load a
// library (the launcher's own file is opened by its full path later, and
// still opens): the very first call of the process.
TEST_F(LaunchSequence, TheLibrarySearchIsRestrictedBeforeAnythingElse) {
    worked_example_world();
    EXPECT_EQ(launch(), 0u);

    // Stops the test here when nothing was logged, since front() on an empty container is
    // undefined.
    ASSERT_THAT(fake::calls(), ::testing::Not(IsEmpty()));
    EXPECT_EQ(fake::calls().front(), "restrict_library_search");
    EXPECT_TRUE(fake::process().library_search_restricted);
    // The name demo.exe already has a dot, so open_config_module passes the path on without adding
    // a trailing one.
    EXPECT_THAT(fake::calls_of("load_library"), ElementsAre("load_library C:\\Apps\\demo.exe"));
    EXPECT_EQ(only_child().application, "C:\\Apps\\jre\\bin\\javaw.exe");
}

TEST_F(LaunchSequence, ReadsTheConfigurationInOrderThroughTheRightModules) {
    worked_example_world();
    launch();
    // 111, 116, 117, 109, 118, 110, 101 and then 202, 201 through the opened file
    // (109 only because 117 is missing); the
    // registry is not needed, so 102 and 103 are not read. The splash set-up
    // reads through the main module.
    EXPECT_THAT(config_reads(), ElementsAre("lib1 111", "lib1 116", "lib1 122", "lib1 117", "lib1 109",
                                            "lib1 118", "lib1 110", "lib1 101", "lib1 202",
                                            "lib1 201", "null 112", "null 104"));
    EXPECT_THAT(fake::process().loaded_libraries, ElementsAre("C:\\Apps\\demo.exe"));
}

TEST_F(LaunchSequence, ReleasesTheConfigurationModuleBeforeTheStart) {
    worked_example_world();
    launch();
    const auto& log = fake::calls();
    // Gives the index of the first log entry that starts with the prefix; rfind with position 0
    // matches only at the start. An entry that was never logged counts as log.size(), after all
    // the others, so a missing step on the left of a comparison fails it.
    auto position = [&](const std::string& prefix) {
        for (size_t i = 0; i < log.size(); ++i) {
            if (log[i].rfind(prefix, 0) == 0) return i;
        }
        return log.size();
    };
    // Entry 104 is the last one the splash set-up reads, so this places the release after the
    // whole before_start step.
    EXPECT_LT(position("find_resource null 10 104"), position("free_library lib1"));
    EXPECT_LT(position("free_library lib1"), position("set_current_directory"));
    EXPECT_LT(position("set_current_directory"), position("create_process"));
    EXPECT_LT(position("create_process"), position("exit_process 0"));
    EXPECT_THAT(fake::process().freed_libraries.size(), 1u);
}

TEST_F(LaunchSequence, DeliveredConfigurationUsesOnlyDefaults) {
    // Entries 101, 102, 109, 110 and 111 only; the runtime comes from the
    // registry because jre\win32\jre is not there.
    fake::set_config(CFG_RUNTIME_DIR, "jre\\win32\\jre");
    // The minimum version is what lets the search go on to the registry; without it a missing
    // bundled runtime ends the launch. Here 1.6.0_45 satisfies 1.4.2.
    fake::set_config(CFG_MIN_VERSION, "1.4.2");
    fake::set_config(CFG_CHANGE_DIR, "true");
    fake::set_config(CFG_PRIVATE_RUNTIME_COPY, "false");
    fake::set_config(CFG_MESSAGE_TITLE, "Product Setup");
    fake::registry().set_string("SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.6.0_45",
                                "JavaHome", "C:\\Program Files\\Java\\jre6");
    // The registry entry alone is not enough: the launch also needs javaw.exe under the JavaHome
    // folder.
    bundle_runtime("C:\\Program Files\\Java\\jre6");

    EXPECT_EQ(launch("\"C:\\Apps\\demo.exe\" x"), 0u);
    EXPECT_THAT(boxes(), IsEmpty());
    EXPECT_EQ(only_child().command_line,
              "\"C:\\Program Files\\Java\\jre6\\bin\\javaw.exe\" -jar \"C:\\Apps\\demo.exe\" x");
    EXPECT_THAT(fake::ui().windows, IsEmpty());
    EXPECT_THAT(fake::ui().timers, IsEmpty());
}

TEST_F(LaunchSequence, StatusIsZeroEvenWhenTheChildFailsAtOnce) {
    bundle_runtime();
    fake::set_config(CFG_RUNTIME_DIR, "jre");
    EXPECT_EQ(launch(), 0u);
    // The child is never looked at again: its own status cannot matter.
    EXPECT_EQ(fake::process().children.size(), 1u);
    EXPECT_THAT(fake::calls_of("get_exit_code_process"), IsEmpty());
    EXPECT_THAT(fake::calls_of("process_has_ended"), IsEmpty());
}

TEST_F(LaunchSequence, WithoutChangeDirTheChildStartsWhereTheLauncherWasStarted) {
    bundle_runtime();
    fake::files().add_folder("D:\\Work");
    // A start folder other than C:\Apps tells the two cases apart: a child moved to the launcher's
    // folder would show C:\Apps here.
    fake::files().current_dir = "D:\\Work";
    fake::set_config(CFG_RUNTIME_DIR, "jre");
    EXPECT_EQ(launch(), 0u);
    EXPECT_EQ(only_child().current_dir, "D:\\Work");
    EXPECT_STREQ(g_state.working_dir, "");
    EXPECT_THAT(fake::calls_of("set_current_directory"), IsEmpty());
    EXPECT_THAT(fake::calls_of("set_environment_variable"), IsEmpty());
}

// Every outcome of the launch: the one message (with its caption) and the
// exit status. Nothing is started after a failure.
struct FailureCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    // Runs after the shared configuration is set and before the launch, so a case can override or
    // remove those entries.
    std::function<void()> world;
    // The expected boxes in order, each written as "[caption] text"; empty when the launch
    // succeeds.
    std::vector<std::string> boxes;
    uint32_t status;
    bool started;
};

// LaunchFixture already brings the test base class, so only the parameter interface is added to
// it.
class LaunchOutcomes : public LaunchFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LaunchOutcomes, ShowsOneMessageWithItsCaptionAndEndsWithItsStatus) {
    fake::set_config(CFG_MESSAGE_TITLE, "Demo Setup");
    // No runtime is put in this folder by default, so a case that changes nothing ends in "Cannot
    // find Java 1.4.2".
    fake::set_config(CFG_RUNTIME_DIR, "jre");
    fake::set_config(CFG_MIN_VERSION, "1.4.2");
    GetParam().world();
    EXPECT_EQ(launch(), GetParam().status);
    EXPECT_EQ(boxes(), GetParam().boxes);
    EXPECT_EQ(fake::process().children.size(), GetParam().started ? 1u : 0u);
    // Style 0 is MB_OK: a single OK button and no icon.
    for (const auto& box : fake::message_boxes().shown) EXPECT_EQ(box.style, 0u);
}

const char kJre[] = "SOFTWARE\\JavaSoft\\Java Runtime Environment";

// The first four cases fail before prepare_launch reads the title, so they show the default
// caption although the test configures "Demo Setup".
INSTANTIATE_TEST_SUITE_P(
    Table, LaunchOutcomes,
    ::testing::Values(
        FailureCase{"PathCannotBeObtained", [] { fake::process().module_file_name_error = 5; },
                    {"[corvanel] Cannot determinate exe file name."}, 1, false},
        FailureCase{"PathHasNoBackslash", [] { fake::process().module_file_name = "demo.exe"; },
                    {"[corvanel] Cannot determinate exe file name."}, 1, false},
        FailureCase{"NoMainModule", [] { fake::process().main_module_missing = true; },
                    {"[corvanel] Cannot determinate exe file name."}, 1, false},
        FailureCase{"FileCannotBeOpened", [] { fake::process().load_library_error = 2; },
                    {"[corvanel] Cannot find file: C:\\Apps\\demo.exe"}, 1, false},
        FailureCase{"NoBundledRuntimeAndNoMinimum",
                    [] { fake::remove_config(CFG_MIN_VERSION); },
                    {"[Demo Setup] Cannot find bundled JRE or javaw.exe is missing."}, 1, false},
        FailureCase{"NoInstalledRuntime", [] {}, {"[Demo Setup] Cannot find Java 1.4.2"}, 1,
                    false},
        FailureCase{"InstalledRuntimeWithoutJavaw",
                    [] {
                        // The version is registered but no file exists under C:\Java, so the
                        // search succeeds and the check for the executable fails.
                        fake::registry().set_string(std::string(kJre) + "\\1.6.0", "JavaHome",
                                                    "C:\\Java");
                    },
                    {"[Demo Setup] Java found, but javaw.exe seems to be missing."}, 1, false},
        FailureCase{"StartFails",
                    [] {
                        // The runtime must be present, or the launch would end in the selection
                        // and never reach the failing start.
                        bundle_runtime();
                        fake::process().create_process_error = 2;
                    },
                    {"[Demo Setup] Error occured while starting the application...\nNo such "
                     "file or directory"},
                    1, false},
        FailureCase{"EmptyTitleGivesAnEmptyCaption",
                    [] { fake::set_config(CFG_MESSAGE_TITLE, ""); },
                    {"[] Cannot find Java 1.4.2"}, 1, false},
        FailureCase{"MissingTitleKeepsTheDefault",
                    [] { fake::remove_config(CFG_MESSAGE_TITLE); },
                    {"[corvanel] Cannot find Java 1.4.2"}, 1, false},
        FailureCase{"SplashWithoutTimeout",
                    [] {
                        // With a runtime in place prepare_launch succeeds; the failure comes from
                        // before_start, so WinMain returns 1 before any child is created.
                        bundle_runtime();
                        fake::set_config(CFG_SPLASH, "true");
                    },
                    {"[Demo Setup] Cannot load splash timeout property."}, 1, false},
        FailureCase{"Started", [] { bundle_runtime(); }, {}, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LaunchSequence, TheDownloadPageOpensOnlyAfterTheNotFoundBoxIsClosed) {
    fake::set_config(CFG_MIN_VERSION, "1.4.2");
    // Stays -1 if no box is ever shown, so the check for 0 below also proves that the callback
    // ran.
    int shell_calls_while_open = -1;
    fake::message_boxes().while_open = [&](const fake::MessageBoxCall&) {
        shell_calls_while_open = static_cast<int>(fake::shell().executed.size());
        // 1 is IDOK, the answer of a user who closes the box with its button.
        return 1;
    };
    EXPECT_EQ(launch(), 1u);
    EXPECT_EQ(shell_calls_while_open, 0);
    ASSERT_EQ(fake::shell().executed.size(), 1u);
    EXPECT_EQ(fake::shell().executed[0].file, "https://www.java.com/download/");
}

// The guard keeps the private copy from being deleted or overwritten by
// another launcher until the child runs from it: it is held across the
// start and closed only after it.
TEST_F(LaunchSequence, ThePrivateCopyStaysGuardedUntilTheChildHasStarted) {
    bundle_runtime();
    fake::set_config(CFG_RUNTIME_DIR, "jre");
    fake::set_config(CFG_PRIVATE_RUNTIME_COPY, "true");
    EXPECT_EQ(launch(), 0u);
    const std::string copy = "C:\\Apps\\jre\\corvanel-tmp\\demo.exe";
    EXPECT_EQ(only_child().image_path, copy);
    EXPECT_EQ(only_child().image_guards, 1);
    EXPECT_TRUE(fake::files().open_guards.empty());
}

TEST_F(LaunchSequence, StartFailureKeepsTheFailureHandleAndReleasesThePrivateCopy) {
    bundle_runtime();
    fake::set_config(CFG_RUNTIME_DIR, "jre");
    fake::set_config(CFG_PRIVATE_RUNTIME_COPY, "true");
    // 193 is the Windows error for a file that is not a valid executable; the message below shows
    // it as "Exec format error".
    fake::process().create_process_error = 193;
    EXPECT_EQ(launch(), 1u);
    EXPECT_EQ(g_state.child_process, platform::kInvalidHandle);
    // WinMain releases the guard before it looks at the result of the start, so the failing path
    // gives it up too.
    EXPECT_TRUE(fake::files().open_guards.empty());
    EXPECT_THAT(boxes(), ElementsAre("[corvanel] Error occured while starting the "
                                     "application...\nExec format error"));
}

}  // namespace
