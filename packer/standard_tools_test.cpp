// Outside tools read a packed file: the host's Java runtime runs it as a
// JAR, and the cross toolchain's objdump reads it as a valid PE image with
// its resources.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "packer/test_support.h"

namespace packer {
namespace {

using ::testing::HasSubstr;
using namespace packer::testing;

class StandardTools : public ScratchTest {
   protected:
    void SetUp() override {
        ScratchTest::SetUp();
        ASSERT_TRUE(std::filesystem::exists(sample_jar()))
            << "build the sample_jar target (needs a JDK)";
        write_file(path("app.ico"),
                   make_ico({make_icon_image(32, 1), make_icon_image(16, 2)}, {32, 16}));
        write_file(path("splash.png"), make_png(4, 3, Bytes(4 * 3 * 4, 90)));
        RunResult wrapped = corvanel(
            {"wrap",
             (std::filesystem::path(CORVANEL_SOURCE_DIR) / "sample" / "corvanel.toml").string(),
             "--jar", sample_jar().string(), "--out", "hello.exe", "--icon", "app.ico", "--splash",
             "splash.png", "--set", "splash_timeout=10"},
            dir_);
        ASSERT_EQ(wrapped.status, 0) << wrapped.err;
    }
};

TEST_F(StandardTools, JavaRunsThePackedFileWithItsArguments) {
    // The shell removes the quotes around 'b c', so Java must report two arguments; three would
    // mean that the space had split the last one.
    RunResult ran =
        run("cd " + shell_quote(dir_.string()) + " && java -jar hello.exe a 'b c'", dir_);
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_THAT(ran.out, HasSubstr("args=2\narg[0]=a\narg[1]=b c\n"));
}

TEST_F(StandardTools, ObjdumpReadsTheImageAndItsResourceDirectory) {
    // The toolchain's own objdump is called by its prefixed name because the host's plain objdump
    // may not know the PE format.
    RunResult headers = run("i686-w64-mingw32-objdump -h " + quoted(path("hello.exe")), dir_);
    ASSERT_EQ(headers.status, 0) << headers.err;
    EXPECT_THAT(headers.out, HasSubstr("file format pei-i386"));
    // The digit before the name is the end of the section's index; the two hexadecimal columns
    // after it are the size and the address.
    EXPECT_THAT(headers.out, ::testing::ContainsRegex("[0-9] \\.rsrc +[0-9a-f]+ +[0-9a-f]+"));
    RunResult dump = run("i686-w64-mingw32-objdump -p " + quoted(path("hello.exe")), dir_);
    ASSERT_EQ(dump.status, 0) << dump.err;
    // Both the address and the size must hold at least one digit other than zero: 00005000
    // matches, while 00000000, an absent directory, does not.
    EXPECT_THAT(
        dump.out,
        ::testing::ContainsRegex(
            "Entry 2 [0-9a-f]*[1-9a-f][0-9a-f]* [0-9a-f]*[1-9a-f][0-9a-f]* Resource Directory"));
    EXPECT_THAT(dump.out, HasSubstr("CheckSum\t\t00000000"));
    EXPECT_THAT(dump.out, HasSubstr("The .rsrc Resource Directory section"));
    // Types 2 (bitmap), 3 (icons), 10 (entries), 14 (group), no time stamps.
    for (const char* type : {"ID: 0x000002", "ID: 0x000003", "ID: 0x00000a", "ID: 0x00000e"})
        EXPECT_THAT(dump.out, HasSubstr(type));
    // A zero time keeps the resource tree independent of when the file was packed.
    EXPECT_THAT(dump.out, HasSubstr("Time: 00000000, Ver: 4/0"));
    // objdump describes damage in its output text, so the exit status checked above is not enough
    // by itself.
    EXPECT_THAT(dump.out, ::testing::Not(HasSubstr("Corrupt")));
    EXPECT_THAT(dump.out, ::testing::Not(HasSubstr("error")));
}

}  // namespace
}  // namespace packer
