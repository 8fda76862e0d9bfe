// The private runtime copy within whole launches: the child starts from the
// copy, and the copy's guard is held until then.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/config_ids.h"
#include "core/launch_state.h"
#include "core/text.h"
#include "launcher/launch_sequence.h"
#include "launcher/start_application.h"
#include "platform/fake/fake.h"
#include "runtime/private_copy.h"
#include "runtime/private_copy_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using namespace private_copy_fixture;

class PrivateCopyLaunchTest : public ::testing::Test {
   protected:
    void SetUp() override {
        fake::reset();
        reset_launch_state();
        fake::files().add_file(kJavaw, kJavawSize);
        g_state.runtime_exe_status = {0x20, kJavawSize, 0};
    }
    void TearDown() override { release_private_copy_guard(); }

    std::string prepare(const std::string& launcher_path) {
        return private_copy_fixture::prepare(1, launcher_path, kHome);
    }
    void configure(const std::string& launcher) {
        fake::process().module_file_name = launcher;
        fake::process().command_line = "\"" + launcher + "\"";
        fake::files().add_file(launcher, 100);
        fake::set_config(CFG_RUNTIME_DIR, kHome);
        fake::set_config(CFG_PRIVATE_RUNTIME_COPY, "true");
    }
};

// Two launchers on one home, the second one's clean-up running between the
// first one's copy and its start: the first copy is held open, so the
// clean-up cannot delete it and the first child starts from it.
TEST_F(PrivateCopyLaunchTest, AnotherLaunchersCleanUpCannotDeleteACopyBeforeItsChildStarts) {
    EXPECT_EQ(prepare("C:\\Apps\\demo.exe"), kCopy);
    const LaunchState first = g_state;

    reset_launch_state();
    g_state.runtime_exe_status = first.runtime_exe_status;
    fake::reset_call_log();
    EXPECT_EQ(prepare("C:\\Tools\\other.exe"), kFolder + "\\other.exe");
    // The first copy is guarded: its deletion fails (the second launcher's
    // sweep passes over its own).
    EXPECT_THAT(fake::calls_of("delete_file"), ElementsAre("delete_file " + kCopy));
    const LaunchState second = g_state;

    g_state = first;
    EXPECT_NE(start_application(), platform::kInvalidHandle);
    release_private_copy_guard();
    g_state = second;
    EXPECT_NE(start_application(), platform::kInvalidHandle);
    release_private_copy_guard();

    ASSERT_EQ(fake::process().children.size(), 2u);
    EXPECT_EQ(fake::process().children[0].image_path, kCopy);
    EXPECT_EQ(fake::process().children[1].image_path, kFolder + "\\other.exe");
    EXPECT_THAT(fake::files().open_guards, IsEmpty());
    // Now a running child's image keeps its copy.
    EXPECT_TRUE(fake::files().find(kCopy)->in_use);
}

TEST_F(PrivateCopyLaunchTest, TheChildStartsFromTheCopyAndTheGuardGoesRightAfter) {
    configure("C:\\Apps\\demo.exe");

    EXPECT_EQ(WinMain(fake::kMainModule, nullptr, "", 10), 0);

    ASSERT_EQ(fake::process().children.size(), 1u);
    EXPECT_EQ(fake::process().children[0].application, kCopy);
    EXPECT_EQ(fake::process().children[0].command_line,
              "\"" + kCopy + "\" -jar \"C:\\Apps\\demo.exe\"");
    EXPECT_THAT(fake::files().open_guards, IsEmpty());
    EXPECT_THAT(fake::message_boxes().shown, IsEmpty());
    // The guard was closed after the start, not before.
    const std::vector<std::string>& log = fake::calls();
    auto start = std::find_if(log.begin(), log.end(), [](const std::string& r) {
        return r.rfind("create_process", 0) == 0;
    });
    auto guard = std::find_if(log.begin(), log.end(), [](const std::string& r) {
        return r.rfind("open_file_guard", 0) == 0;
    });
    ASSERT_NE(start, log.end());
    ASSERT_NE(guard, log.end());
    EXPECT_LT(guard, start);
    EXPECT_EQ(fake::files().find(kCopy)->guards, 0);
}

// The proof of the copy and its libraries runs beside the start: the child
// starts suspended on the copy and runs only once the copy is proven. The
// fake runs the proof when it is awaited, after the start: the latest it
// can end. A child on a copy that is not proven is ended, never resumed,
// and the application starts from the copy made again, or from bin.
TEST_F(PrivateCopyLaunchTest, TheChildRunsOnlyOnceTheCopyBesideItIsProven) {
    const std::string kJli = kBin + "\\jli.dll";
    const std::string kCopyJli = kFolder + "\\jli.dll";
    struct Case {
        const char* name;
        void (*arrange)(const std::string& bin_jli, const std::string& copy_jli);
        std::vector<const char*> children;  // image and how it was started
        const char* runs_from;
    };
    const Case cases[] = {
        {"a later launch on an unchanged runtime",
         [](const std::string& bin_jli, const std::string& copy_jli) {
             fake::files().add_folder(kFolder);
             fake::files().add_link(kCopy, kJavaw);
             fake::files().add_link(copy_jli, bin_jli);
         },
         {"copy resumed"}, "copy"},
        {"a first launch",
         [](const std::string&, const std::string&) {}, {"copy resumed"}, "copy"},
        {"a planted copy of javaw's size",
         [](const std::string& bin_jli, const std::string& copy_jli) {
             fake::files().add_folder(kFolder);
             fake::files().add_file(kCopy, kJavawSize).content = "planted";
             fake::files().add_link(copy_jli, bin_jli);
         },
         {"copy never ran", "copy"}, "copy"},
        {"a library that cannot be brought (a folder of its name)",
         [](const std::string&, const std::string& copy_jli) {
             fake::files().add_folder(kFolder);
             fake::files().add_link(kCopy, kJavaw);
             fake::files().add_folder(copy_jli);
         },
         {"copy never ran", "bin"}, "bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fake::files().add_file(kJli, 300).content = "jli";
        configure("C:\\Apps\\demo.exe");
        c.arrange(kJli, kCopyJli);

        EXPECT_EQ(WinMain(fake::kMainModule, nullptr, "", 10), 0);

        std::vector<std::string> children;
        for (const fake::Child& child : fake::process().children) {
            const std::string image = child.image_path == kCopy ? "copy" : child.image_path == kJavaw ? "bin" : child.image_path;
            children.push_back(image + (!child.suspended ? ""
                                        : child.resumed ? " resumed"
                                                        : " never ran"));
            if (child.suspended && !child.resumed) {
                EXPECT_TRUE(child.ended);
            }
        }
        EXPECT_EQ(children, std::vector<std::string>(c.children.begin(), c.children.end()));
        const std::string runs_from = children.empty() ? "" : children.back();
        EXPECT_EQ(runs_from.substr(0, runs_from.find(' ')), c.runs_from);
        EXPECT_THAT(fake::message_boxes().shown, IsEmpty());
        // The copy's guard went after the start; the libraries' stay until
        // the launcher ends.
        EXPECT_EQ(fake::files().find(kCopy)->guards, 0);
        if (std::string(c.runs_from) == "copy") {
            EXPECT_EQ(fake::files().find(kCopy)->file_id, fake::files().find(kJavaw)->file_id);
            EXPECT_EQ(fake::files().find(kCopyJli)->file_id, fake::files().find(kJli)->file_id);
        }
        // The copy folder's listing that proves the libraries is read after
        // the first start and before any child runs.
        const std::vector<std::string>& log = fake::calls();
        const auto at = [&log](const std::string& prefix) {
            return std::find_if(log.begin(), log.end(), [&prefix](const std::string& r) {
                return r.rfind(prefix, 0) == 0;
            });
        };
        ASSERT_NE(at("read_folder_identities 1"), log.end());
        EXPECT_LT(at("create_process"), at("read_folder_identities 1"));
        EXPECT_LT(at("read_folder_identities 1"), at("resume_thread") == log.end()
                                                       ? at("terminate_process")
                                                       : at("resume_thread"));
    }
}

// Where the proof cannot run beside the start (no thread), it runs whole
// before it, and the child is not started suspended; where the proven
// child cannot be resumed, it is ended and the application started again.
TEST_F(PrivateCopyLaunchTest, WithoutAThreadOrAResumeTheChildStartsPlainlyFromTheCopy) {
    for (const char* op : {"start_thread", "resume_thread"}) {
        SCOPED_TRACE(op);
        SetUp();
        configure("C:\\Apps\\demo.exe");
        fake::fail_call_of(op, 1);

        EXPECT_EQ(WinMain(fake::kMainModule, nullptr, "", 10), 0);

        const auto& children = fake::process().children;
        ASSERT_FALSE(children.empty());
        EXPECT_EQ(children.back().image_path, kCopy);
        EXPECT_FALSE(children.back().suspended);
        EXPECT_EQ(children.size(), std::string(op) == "start_thread" ? 1u : 2u);
        if (children.size() == 2u) {
            EXPECT_TRUE(children[0].ended);
        }
        EXPECT_THAT(fake::message_boxes().shown, IsEmpty());
        EXPECT_EQ(fake::files().find(kCopy)->guards, 0);
    }
}

TEST_F(PrivateCopyLaunchTest, ALauncherNameWithoutADotEndsInNoSuchFileOrDirectory) {
    configure("C:\\Apps\\demo");

    EXPECT_EQ(WinMain(fake::kMainModule, nullptr, "", 10), 1);

    // The copy is made under the bare name; the start looks for demo.com,
    // demo.exe, demo.bat and demo.cmd beside it and finds none.
    EXPECT_TRUE(fake::files().exists(kFolder + "\\demo"));
    EXPECT_THAT(fake::process().children, IsEmpty());
    ASSERT_EQ(fake::message_boxes().shown.size(), 1u);
    EXPECT_EQ(fake::message_boxes().shown[0].text,
              "Error occured while starting the application...\nNo such file or directory");
    EXPECT_THAT(fake::files().open_guards, IsEmpty());
}

}  // namespace
