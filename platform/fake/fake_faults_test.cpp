// The fake's injected faults in the forms the real operations fail: the
// short results of the operations that have one, and the failures of the
// operations that cannot report one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/fake/fake.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/ui.h"

namespace {

// Calls are numbered from the reset before each test, not from the line that plans the fault, so a
// planned number must count the platform calls the test has already made.
class FakeFaults : public ::testing::Test {
   protected:
    void SetUp() override { fake::reset(); }
};

TEST_F(FakeFaults, ModuleFileNameCutFillsTheBufferWithoutANul) {
    // Four bytes longer than the capacity passed below, which leaves room to see a write past the
    // end.
    char buffer[12];
    std::memset(buffer, 0, sizeof buffer);
    fake::cut_call(1);
    EXPECT_EQ(platform::get_module_file_name(fake::kMainModule, buffer, 8), 8u);
    EXPECT_EQ(std::string(buffer, 8), "C:\\Apps\\");
    EXPECT_EQ(buffer[8], '\0');  // past the capacity: untouched
    EXPECT_TRUE(fake::cut_taken());
}

TEST_F(FakeFaults, CurrentDirectoryCutAsksForMoreRoom) {
    char buffer[260];
    fake::cut_call(1);
    // One more than the 260 bytes offered: the form of an answer that says the buffer is too
    // small.
    EXPECT_EQ(platform::get_current_directory(sizeof buffer, buffer), 261u);
}

TEST_F(FakeFaults, ResourceCutIsStoredOneByteShort) {
    fake::set_config(101, "jre");
    // The calls are find_resource, load_resource, lock_resource and then the first
    // sizeof_resource, which is the fourth.
    fake::cut_call(4);
    platform::ResourceHandle entry = platform::find_resource(nullptr, platform::kRtRcdata, 101,
                                                             platform::kLanguageNeutralDefault);
    platform::ResourceDataHandle data = platform::load_resource(nullptr, entry);
    ASSERT_NE(platform::lock_resource(data), nullptr);
    EXPECT_EQ(platform::sizeof_resource(nullptr, entry), 3u);
    // The fifth call is not cut and gives the whole size: three letters of "jre" and the NUL.
    EXPECT_EQ(platform::sizeof_resource(nullptr, entry), 4u);
}

TEST_F(FakeFaults, RegistryValueCutLosesItsNul) {
    fake::registry().set_string("K", "JavaHome", "C:\\J");
    platform::KeyHandle key = nullptr;
    ASSERT_EQ(platform::reg_open_key(platform::kLocalMachine, "K", platform::kKeyQueryValue, &key),
              0);
    // Opening the key was call 1, so the query is call 2.
    fake::cut_call(2);
    uint8_t data[16];
    uint32_t type = 0;
    uint32_t size = sizeof data;
    EXPECT_EQ(platform::reg_query_value(key, "JavaHome", &type, data, &size), 0);
    // The stored text takes five bytes with its NUL; the cut drops the last one, which is why the
    // string below is built from the size.
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "C:\\J");
    platform::reg_close_key(key);
}

TEST_F(FakeFaults, WindowTextCutReadsHalfTheTitle) {
    void* window = fake::ui().add_window("Demo App");
    char title[128];
    fake::cut_call(1);
    // "Demo App" has eight characters, so half of it is four.
    EXPECT_EQ(platform::get_window_text(window, title, sizeof title), 4);
    EXPECT_STREQ(title, "Demo");
}

TEST_F(FakeFaults, CopyCutLeavesHalfAFileBehind) {
    fake::files().add_file("C:\\j\\javaw.exe", 1000);
    // The target's folder has to exist, since a cut copy leaves a partial file only where a real
    // copy could have written one.
    fake::files().add_folder("C:\\t");
    fake::cut_call(1);
    EXPECT_EQ(platform::copy_file("C:\\j\\javaw.exe", "C:\\t\\demo.exe", 0), 0);
    EXPECT_EQ(fake::last_error(), 112u);
    ASSERT_NE(fake::files().find("C:\\t\\demo.exe"), nullptr);
    EXPECT_EQ(fake::files().find("C:\\t\\demo.exe")->size, 500u);
}

TEST_F(FakeFaults, OperationsWithoutAShortFormFailPlainly) {
    fake::files().add_file("C:\\a.txt", 3);
    platform::FileStatus status{};
    fake::cut_call(1);
    EXPECT_EQ(platform::file_status_query("C:\\a.txt", &status), 0);
    EXPECT_EQ(fake::last_error(), fake::kInjectedError);
    // file_status_query never asks for the cut, so the planned cut turns into an ordinary failure
    // and is not marked as taken.
    EXPECT_FALSE(fake::cut_taken());
}

TEST_F(FakeFaults, StartOperationsGiveNothingWhenFailed) {
    fake::process().startup_flags = platform::kStartfUseShowWindow;
    fake::process().show_window = 3;
    fake::fail_call(1);
    fake::fail_call(2);
    EXPECT_EQ(platform::get_command_line(), nullptr);
    // Starts with values other than zero, so the zeros checked below prove that the failed call
    // cleared the structure.
    platform::StartupInfo info{7, 7};
    platform::get_startup_info(&info);
    EXPECT_EQ(info.flags, 0u);
    EXPECT_EQ(info.show_window, 0);
}

TEST_F(FakeFaults, ALoopThatAsksAgainAfterEveryFailureIsCaught) {
    fake::fail_call(1, true);
    platform::Message message;
    EXPECT_THROW(
        {
            for (;;) platform::get_message(&message);
        },
        fake::LoopStalled);
}

}  // namespace
