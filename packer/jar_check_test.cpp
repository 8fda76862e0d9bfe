// The application archive: accepted when the runtime can find and run it
// from a launcher file's end, refused with a message that says what to do.
#include "packer/jar_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "packer/test_support.h"

namespace packer {
namespace {

using ::testing::HasSubstr;
using namespace packer::testing;

// Runs inspect_archive on bytes built in memory by writing them to a file first. The expected
// messages start with "app.jar" because of the name used here.
class JarCheck : public ScratchTest {
   protected:
    // Every call writes the same path, so a test can inspect several archives in turn. `start`
    // stays 0 for a jar on its own and is the image's length for a jar with bytes in front.
    Result<ArchiveInfo> inspect(const Bytes& data, std::uint64_t start = 0) {
        write_file(path("app.jar"), data);
        Result<InputFile> file = InputFile::open(path("app.jar"));
        EXPECT_TRUE(file.ok());
        return inspect_archive(*file, start);
    }
};

TEST_F(JarCheck, ReadsTheMainClassFromAStoredOrDeflatedManifest) {
    // Covers both ways in which read_entry returns data: copied as stored and inflated.
    for (const bool deflate : {false, true}) {
        Result<ArchiveInfo> info = inspect(make_jar("demo.Main", deflate));
        ASSERT_TRUE(info.ok()) << info.message();
        EXPECT_EQ(info->main_class, "demo.Main");
        // The manifest and the class that it names; without the class the archive would be
        // refused.
        EXPECT_EQ(info->entry_count, 2u);
        EXPECT_EQ(info->offset, 0u);
    }
}

TEST_F(JarCheck, FindsTheArchiveBehindAnImageWithItsOwnOffsets) {
    // Filler in place of a launcher image. The jar's offsets are left as they were, counting from
    // its own first byte, which is the layout that inspect_archive expects.
    Bytes file(4096, 0xcc);
    const Bytes jar = make_jar();
    file.insert(file.end(), jar.begin(), jar.end());
    Result<ArchiveInfo> info = inspect(file, 4096);
    ASSERT_TRUE(info.ok()) << info.message();
    EXPECT_EQ(info->offset, 4096u);
    EXPECT_EQ(info->size, jar.size());
    // The archive's start is worked out from the end record alone, so it is still 4096 when 4000
    // is claimed. A `start` other than 0 also selects this wording over the one about a launcher
    // file.
    EXPECT_THAT(
        inspect(file, 4000).message(),
        HasSubstr("the archive's offsets count from byte 4096, not from its first byte at 4000"));
}

TEST(JarManifest, MainClassLinesAsJavaWritesThem) {
    EXPECT_EQ(manifest_main_class("Main-Class: a.B\r\n"), "a.B");
    EXPECT_EQ(manifest_main_class("Manifest-Version: 1.0\nmain-class: a.B\n"), "a.B");
    EXPECT_EQ(manifest_main_class("Main-Class: com.example.very.long.packag\r\n e.Main\r\n"),
              "com.example.very.long.package.Main");
    EXPECT_EQ(manifest_main_class("Manifest-Version: 1.0\r\n\r\nName: x\r\nMain-Class: a.B\r\n"),
              "");
    EXPECT_EQ(manifest_main_class("Main-Class:\r\n"), "");
    EXPECT_EQ(manifest_main_class("Main-Class-Path: a.B\r\n"), "");
}

// `make` is a plain function pointer, so the lambdas in the table cannot capture anything, and
// each archive is built only when its case runs. `message` need only be a part of the refusal.
struct BadJar {
    const char* what;
    Bytes (*make)();
    const char* message;
};

TEST_F(JarCheck, RefusesWhatTheRuntimeCannotRun) {
    const BadJar cases[] = {
        {"empty", [] { return Bytes{}; },
         "app.jar: is not a jar: it is too short for a zip archive; rebuild it with the jar tool"},
        {"not a zip", [] { return Bytes(100, 'x'); },
         "app.jar: is not a jar: it does not end with a zip end record"},
        {"comment",
         [] {
             Bytes jar = make_jar();
             write_u16(jar, jar.size() - 2, 3);
             jar.insert(jar.end(), {'a', 'b', 'c'});
             return jar;
         },
         "app.jar: ends with an archive comment of 3 bytes; the zip end record must be the last 22 "
         "bytes: rebuild the jar without a comment"},
        {"trailing bytes",
         [] {
             Bytes jar = make_jar();
             jar.push_back(0);
             return jar;
         },
         "app.jar: is not a jar: it does not end with a zip end record"},
        {"zip64 count",
         [] {
             Bytes jar = make_jar();
             write_u16(jar, jar.size() - 12, 0xffff);
             write_u16(jar, jar.size() - 14, 0xffff);
             return jar;
         },
         "app.jar: is a zip64 archive; the launcher needs a plain zip"},
        {"zip64 locator",
         [] {
             Bytes jar = make_jar();
             Bytes locator;
             append_u32(locator, 0x07064b50);
             locator.resize(20, 0);
             jar.insert(jar.end() - 22, locator.begin(), locator.end());
             return jar;
         },
         "is a zip64 archive"},
        {"offset off",
         [] {
             Bytes jar = make_jar();
             write_u32(jar, jar.size() - 6, read_u32(jar, jar.size() - 6) - 1);
             return jar;
         },
         "app.jar: its zip offsets count from byte 1, not from its start"},
        {"prefix",
         [] {
             Bytes jar(64, 'p');
             const Bytes inner = make_jar();
             jar.insert(jar.end(), inner.begin(), inner.end());
             return jar;
         },
         "app.jar: its zip offsets count from byte 64, not from its start (is it a launcher file? "
         "give the jar itself)"},
        {"directory damaged",
         [] {
             Bytes jar = make_jar();
             const std::uint32_t directory = read_u32(jar, jar.size() - 6);
             jar[directory + 46 + 20 + 3] ^= 0xff;  // second entry's signature
             return jar;
         },
         "app.jar: its zip central directory is damaged at entry 2"},
        {"count too small",
         [] {
             Bytes jar = make_jar();
             write_u16(jar, jar.size() - 12, 1);
             write_u16(jar, jar.size() - 14, 1);
             return jar;
         },
         "holds more than the 1 entries its end record counts"},
        {"no manifest",
         [] {
             return make_zip({{"a.txt", "x"}});
         },
         "app.jar: has no META-INF/MANIFEST.MF; build it with a manifest that names the "
         "Main-Class"},
        {"no main class",
         [] {
             return make_zip({{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n\r\n", true}});
         },
         "app.jar: its manifest names no Main-Class; add a line \"Main-Class: your.main.Class\" to "
         "it"},
        {"damaged deflate",
         [] {
             Bytes jar = make_zip(
                 {{"META-INF/MANIFEST.MF", "Main-Class: a.B\r\n" + std::string(300, 'z'), true}});
             jar[30 + 20 + 2] ^= 0x55;
             return jar;
         },
         "app.jar: its manifest is damaged (it does not inflate)"},
        {"bzip2",
         [] {
             Bytes jar = make_zip({{"META-INF/MANIFEST.MF", "Main-Class: a.B\r\n"}});
             write_u16(jar, 8, 12);
             write_u16(jar, read_u32(jar, jar.size() - 6) + 10, 12);
             return jar;
         },
         "app.jar: its manifest uses zip compression method 12"},
    };
    for (const BadJar& c : cases) {
        SCOPED_TRACE(c.what);
        Result<ArchiveInfo> info = inspect(c.make());
        ASSERT_FALSE(info.ok());
        EXPECT_THAT(info.message(), HasSubstr(c.message));
    }
}

}  // namespace
}  // namespace packer
