// The packer's output file: it appears under its name only when complete,
// and a failed finish leaves neither the target nor a temporary file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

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

namespace packer {
namespace {

// Bytes written before and after a copied range land where they belong,
// whichever way the copy was made: the kernel's within one file system, and
// from a file on another one (a memory file system when there is one),
// where the kernel may refuse and the chunks take over.
TEST_F(OutputFileTest, CopiedRangesLandBetweenWrittenBytes) {
    Bytes source(3 * (1 << 20) + 12345);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    std::vector<std::filesystem::path> inputs = {path("input.bin")};
    if (std::filesystem::is_directory("/dev/shm"))
        inputs.push_back(std::filesystem::path("/dev/shm") /
                         ("corvanel-copy-" + std::to_string(::getpid())));
    for (const std::filesystem::path& input : inputs) {
        SCOPED_TRACE(input.string());
        testing::write_file(input, source);
        Result<InputFile> in = InputFile::open(input);
        ASSERT_TRUE(in.ok()) << in.message();
        Result<OutputFile> out = OutputFile::create_beside(path("out.exe"));
        ASSERT_TRUE(out.ok()) << out.message();
        ASSERT_TRUE(out->write(bytes_of("head")).ok());
        // Shown on the way (the file's checksum is summed so), each byte once.
        Bytes seen;
        ASSERT_TRUE(out->copy_from(*in, 3, source.size() - 10, [&](ByteView piece) {
                            seen.insert(seen.end(), piece.begin(), piece.end());
                        }).ok());
        EXPECT_TRUE(seen == Bytes(source.begin() + 3, source.end() - 7));
        ASSERT_TRUE(out->write(bytes_of("middle")).ok());
        ASSERT_TRUE(out->copy_from(*in, 0, 5).ok());
        EXPECT_THAT(out->copy_from(*in, source.size() - 4, 5).message(),
                    HasSubstr("file ends before byte"));
        ASSERT_TRUE(out->write(bytes_of("tail")).ok());
        // A field filled in afterwards (the checksum): over what is there,
        // the next bytes still going to the end; never past the end.
        ASSERT_TRUE(out->write_at(1, bytes_of("EA")).ok());
        ASSERT_TRUE(out->write(bytes_of("!")).ok());
        EXPECT_THAT(out->write_at(source.size() + 9, bytes_of("xx")).message(),
                    HasSubstr("cannot write past what is written"));
        ASSERT_TRUE(out->commit().ok());
        Bytes expected = bytes_of("hEAd");
        expected.insert(expected.end(), source.begin() + 3, source.end() - 7);
        const Bytes middle = bytes_of("middle");
        expected.insert(expected.end(), middle.begin(), middle.end());
        expected.insert(expected.end(), source.begin(), source.begin() + 5);
        const Bytes tail = bytes_of("tail!");
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_TRUE(read_file(path("out.exe")) == expected);
        if (input != path("input.bin")) std::filesystem::remove(input);
    }
}

}  // namespace
}  // namespace packer
