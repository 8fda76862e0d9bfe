// The packer's output file: it appears under its name only when complete,
// and a failed finish leaves neither the target nor a temporary file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "packer/base/file_io.h"
#include "packer/base/test_support.h"

namespace packer {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

using testing::bytes_of;
using testing::read_file;
using OutputFileTest = testing::ScratchTest;

TEST_F(OutputFileTest, CommitRenamesTheFinishedFileOntoTheTarget) {
    Result<OutputFile> out = OutputFile::create_beside(path("out.exe"));
    ASSERT_TRUE(out.ok()) << out.message();
    ASSERT_TRUE(out->write(bytes_of("MZ packed")).ok());
    ASSERT_TRUE(out->commit().ok());
    EXPECT_THAT(files(), ElementsAre("out.exe"));
    EXPECT_EQ(read_file(path("out.exe")), bytes_of("MZ packed"));
}

// The target turns into a folder with a file in it while the output is
// written: the rename fails, and the temporary file goes with the failure.
TEST_F(OutputFileTest, AFailedRenameRemovesTheTemporaryFile) {
    Result<OutputFile> out = OutputFile::create_beside(path("out.exe"));
    ASSERT_TRUE(out.ok()) << out.message();
    ASSERT_TRUE(out->write(bytes_of("MZ packed")).ok());
    std::filesystem::create_directory(path("out.exe"));
    std::ofstream(path("out.exe") / "keep.txt") << "kept";
    const Status committed = out->commit();
    ASSERT_FALSE(committed.ok());
    EXPECT_THAT(committed.message(), HasSubstr("cannot rename the finished file onto it"));
    EXPECT_THAT(files(), ElementsAre("out.exe"));
    EXPECT_TRUE(std::filesystem::is_directory(path("out.exe")));
}

}  // namespace
}  // namespace packer
