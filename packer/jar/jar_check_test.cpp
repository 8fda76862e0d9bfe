// The application archive: accepted when the runtime can find and run it
// from a launcher file's end, refused with a message that says what to do.
#include "packer/jar/jar_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "packer/base/test_support.h"

namespace packer {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace packer::testing;

class JarCheck : public ScratchTest {
   protected:
    Result<ArchiveInfo> inspect(const Bytes& data, std::uint64_t start = 0) {
        write_file(path("app.jar"), data);
        Result<InputFile> file = InputFile::open(path("app.jar"));
        EXPECT_TRUE(file.ok());
        return inspect_archive(*file, start);
    }
};

TEST_F(JarCheck, ReadsTheMainClassFromAStoredOrDeflatedManifest) {
    for (const bool deflate : {false, true}) {
        Result<ArchiveInfo> info = inspect(make_jar("demo.Main", deflate));
        ASSERT_TRUE(info.ok()) << info.message();
        EXPECT_EQ(info->main_class, "demo.Main");
        EXPECT_EQ(info->entry_count, 2u);
        EXPECT_EQ(info->offset, 0u);
    }
}

TEST_F(JarCheck, FindsTheArchiveBehindAnImageWithItsOwnOffsets) {
    Bytes file(4096, 0xcc);
    const Bytes jar = make_jar();
    file.insert(file.end(), jar.begin(), jar.end());
    Result<ArchiveInfo> info = inspect(file, 4096);
    ASSERT_TRUE(info.ok()) << info.message();
    EXPECT_EQ(info->offset, 4096u);
    EXPECT_EQ(info->size, jar.size());
    EXPECT_THAT(
        inspect(file, 4000).message(),
        HasSubstr("the archive's offsets count from byte 4096, not from its first byte at 4000"));
}

TEST_F(JarCheck, KeepsAnArchiveCommentThatReachesTheEnd) {
    const std::string comments[] = {"abc", std::string("PK\x05\x06 looks like a record", 24),
                                    std::string(0xffff, 'c')};
    for (const std::string& comment : comments) {
        SCOPED_TRACE(comment.size());
        Bytes jar = make_jar();
        write_u16(jar, jar.size() - 2, static_cast<std::uint16_t>(comment.size()));
        jar.insert(jar.end(), comment.begin(), comment.end());
        Result<ArchiveInfo> info = inspect(jar);
        ASSERT_TRUE(info.ok()) << info.message();
        EXPECT_EQ(info->comment_size, comment.size());
        EXPECT_EQ(info->main_class, "demo.Main");
        EXPECT_EQ(archive_comment_refused("app.jar", *info, "a signature would replace").message,
                  "app.jar: ends with an archive comment of " + std::to_string(comment.size()) +
                      " bytes, which a signature would replace: remove it with zip -z app.jar "
                      "</dev/null");
    }
}

struct ManifestCase {
    const char* what;
    std::string text;
    const char* main_class;  // empty: refused with `problem`
    const char* problem = "";
    bool multi_release = false;
};

TEST(JarManifest, LinesAreReadAsJavaReadsThem) {
    const std::string name70(70, 'N');
    const ManifestCase cases[] = {
        {"crlf", "Manifest-Version: 1.0\r\nMain-Class: a.B\r\n", "a.B"},
        {"lf, any case", "main-class: a.B\n", "a.B"},
        {"cr alone", "Main-Class: a.B\r", "a.B"},
        {"continuation", "Main-Class: com.example.very.long.packag\r\n e.Main\r\n",
         "com.example.very.long.package.Main"},
        {"the last wins", "Main-Class: a.Old\nMain-Class: a.New\n", "a.New"},
        {"spaces trimmed", "Main-Class:   a.B  \n", "a.B"},
        {"empty value", "Main-Class: \n", ""},
        {"named sections are not the main one",
         "Manifest-Version: 1.0\r\n\r\nName: x\r\nMain-Class: a.B\r\n", ""},
        {"blank lines between sections", "Main-Class: a.B\n\n\n\nName: x\nA: b\n\nname: y\n",
         "a.B"},
        {"unended last line dropped", "Main-Class: a.B", ""},
        {"unended other line", "Main-Class: a.B\nX: y", "a.B"},
        {"a prefix of the name", "Main-Class-Path: a.B\r\n", ""},
        {"longest line", "X: " + std::string(508, 'x') + "\nMain-Class: a.B\n", "a.B"},
        {"longest crlf line", "X: " + std::string(507, 'x') + "\r\nMain-Class: a.B\r\n", "a.B"},
        {"longest name", name70 + ": v\nMain-Class: a.B\n", "a.B"},
        {"multi-release", "Main-Class: a.B\nMulti-Release: TRUE\n", "a.B", "", true},
        {"multi-release off", "Main-Class: a.B\nMulti-Release: false\n", "a.B", "", false},
        {"byte-order mark", "\xEF\xBB\xBFMain-Class: a.B\n", "",
         "starts with a byte-order mark, which java reads as part of the first name; java stops "
         "with \"An unexpected error occurred while trying to open file\": save it as UTF-8 "
         "without a byte-order mark"},
        {"line too long", "X: " + std::string(509, 'x') + "\nMain-Class: a.B\n", "",
         "has a line of 513 bytes (line 1), more than the 512 java reads"},
        {"crlf line too long", "X: " + std::string(508, 'x') + "\r\nMain-Class: a.B\r\n", "",
         "has a line of 513 bytes (line 1)"},
        {"name too long", name70 + "N: v\nMain-Class: a.B\n", "", "that is not 1 to 70 letters"},
        {"dot in a name", "Main-Class: a.B\nX.Y: z\n", "",
         "has a header name \"X.Y\" (line 2) that is not 1 to 70 letters, digits, - or _; java "
         "stops with \"An unexpected error occurred while trying to open file\""},
        {"no space after the colon", "Main-Class:a.B\n", "",
         "has a line that is not \"Name: value\" (line 1); java stops with \"Invalid or corrupt "
         "jarfile\""},
        {"tab after the colon", "Main-Class:\ta.B\n", "", "is not \"Name: value\""},
        {"continuation first", " x\nMain-Class: a.B\n", "",
         "starts a section with a continuation line (line 1); java stops with \"Invalid or "
         "corrupt jarfile\""},
        {"empty first line", "\nMain-Class: a.B\n", "",
         "has a section that does not start with \"Name:\" (line 2)"},
        {"section without a name", "Main-Class: a.B\n\nA: b\n", "",
         "has a section that does not start with \"Name:\" (line 3)"},
        {"bad name in a named section", "Main-Class: a.B\n\nName: x\nX.Y: b\n", "",
         "has a header name \"X.Y\" (line 4)"},
    };
    for (const ManifestCase& c : cases) {
        SCOPED_TRACE(c.what);
        Result<ManifestMain> main = read_manifest(c.text);
        if (*c.problem) {
            ASSERT_FALSE(main.ok());
            EXPECT_THAT(main.message(), HasSubstr(c.problem));
            EXPECT_EQ(manifest_main_class(c.text), "");
            continue;
        }
        ASSERT_TRUE(main.ok()) << main.message();
        EXPECT_EQ(main->main_class, c.main_class);
        EXPECT_EQ(main->multi_release, c.multi_release);
        EXPECT_EQ(manifest_main_class(c.text), c.main_class);
    }
}

TEST_F(JarCheck, WarnsOfWhatJavaAcceptsButMaySurprise) {
    const std::string manifest = "META-INF/MANIFEST.MF";
    struct Case {
        const char* what;
        Bytes jar;
        const char* main_class;
        const char* class_entry;
        const char* warning;
    };
    const Case cases[] = {
        {"two manifests",
         make_zip({{manifest, "Main-Class: a.Old\n"},
                   {manifest, "Main-Class: a.New\n", true},
                   {"a/New.class", "x"}}),
         "a.New", "a/New.class",
         "holds 2 entries named META-INF/MANIFEST.MF; java takes the Main-Class from the last"},
        {"multi-release only",
         make_zip({{manifest, "Main-Class: a.B\nMulti-Release: true\n"},
                   {"META-INF/versions/21/a/B.class", "x"},
                   {"META-INF/versions/11/a/B.class", "x"}}),
         "a.B", "META-INF/versions/11/a/B.class",
         "its Main-Class is only at META-INF/versions/11/a/B.class: java 11 and later find it"},
        {"unended line",
         make_zip({{manifest, "Main-Class: a.B\nClass-Path: lib.jar"}, {"a/B.class", "x"}}), "a.B",
         "a/B.class",
         "its manifest's last line \"Class-Path: lib.jar\" has no line end, and java does not "
         "read it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Result<ArchiveInfo> info = inspect(c.jar);
        ASSERT_TRUE(info.ok()) << info.message();
        EXPECT_EQ(info->main_class, c.main_class);
        EXPECT_EQ(info->main_class_entry, c.class_entry);
        EXPECT_THAT(info->warnings, ::testing::ElementsAre(c.warning));
    }
    Result<ArchiveInfo> plain = inspect(make_jar("a.b.C"));
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain->main_class_entry, "a/b/C.class");
    EXPECT_THAT(plain->warnings, IsEmpty());
}

Bytes zip64_jar(std::uint64_t entries) {
    // A plain jar given the records `zip -fz` adds: a zip64 end record and
    // its locator before the end record, whose offset says 0xffffffff.
    Bytes jar = make_jar();
    const std::size_t end = jar.size() - 22;
    const std::uint32_t directory_size = read_u32(jar, end + 12);
    const std::uint32_t directory_offset = read_u32(jar, end + 16);
    Bytes records;
    append_u32(records, 0x06064b50);
    records.resize(records.size() + 8 + 2 + 2 + 4 + 4, 0);
    for (const std::uint64_t value :
         {entries, entries, std::uint64_t{directory_size}, std::uint64_t{directory_offset}}) {
        append_u32(records, static_cast<std::uint32_t>(value));
        append_u32(records, static_cast<std::uint32_t>(value >> 32));
    }
    append_u32(records, 0x07064b50);
    records.resize(records.size() + 16, 0);
    jar.insert(jar.begin() + static_cast<std::ptrdiff_t>(end), records.begin(), records.end());
    write_u32(jar, jar.size() - 6, 0xffffffff);
    return jar;
}

struct BadJar {
    const char* what;
    Bytes (*make)();
    const char* message;
};

// A plain jar whose last central directory entry (a class, which is never
// read) says 0xffffffff in one field, as a zip64 entry does: its real value
// is in an extra field java does not look for behind the launcher.
Bytes zip64_marked(std::size_t field) {
    Bytes jar = make_jar();
    const std::size_t end = jar.size() - 22;
    std::size_t entry = read_u32(jar, end + 16);
    for (std::uint16_t i = 1; i < read_u16(jar, end + 10); ++i)
        entry +=
            46 + read_u16(jar, entry + 28) + read_u16(jar, entry + 30) + read_u16(jar, entry + 32);
    write_u32(jar, entry + field, 0xffffffff);
    return jar;
}

TEST_F(JarCheck, RefusesWhatTheRuntimeCannotRun) {
    const BadJar cases[] = {
        {"empty", [] { return Bytes{}; },
         "app.jar: is not a jar: it is too short for a zip archive; rebuild it with the jar tool"},
        {"not a zip", [] { return Bytes(100, 'x'); },
         "app.jar: is not a jar: it does not end with a zip end record"},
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
         "app.jar: is a zip64 archive, whose records java cannot find behind the launcher; java "
         "stops with \"An unexpected error occurred while trying to open file\": it is too large "
         "for a plain zip (over 65535 entries or 4 gb)"},
        {"zip64 records of a small archive", [] { return zip64_jar(2); },
         "app.jar: is a zip64 archive, whose records java cannot find behind the launcher; java "
         "stops with \"An unexpected error occurred while trying to open file\": rebuild it as a "
         "plain zip (the jar tool, or zip without -fz)"},
        {"zip64 records of a large archive", [] { return zip64_jar(70000); },
         "it is too large for a plain zip"},
        {"zip64 compressed size of an entry", [] { return zip64_marked(20); },
         "app.jar: is a zip64 archive, whose records java cannot find behind the launcher; java "
         "stops with \"An unexpected error occurred while trying to open file\": it is too large "
         "for a plain zip (over 65535 entries or 4 gb)"},
        {"zip64 size of an entry", [] { return zip64_marked(24); },
         "app.jar: is a zip64 archive, whose records java cannot find behind the launcher"},
        {"zip64 offset of an entry", [] { return zip64_marked(42); },
         "app.jar: is a zip64 archive, whose records java cannot find behind the launcher"},
        {"zip64 locator alone",
         [] {
             Bytes jar = make_jar();
             Bytes locator;
             append_u32(locator, 0x07064b50);
             locator.resize(20, 0);
             jar.insert(jar.end() - 22, locator.begin(), locator.end());
             return jar;
         },
         "is a zip64 archive"},
        {"comment short of the end",
         [] {
             Bytes jar = make_jar();
             write_u16(jar, jar.size() - 2, 2);
             jar.insert(jar.end(), {'a', 'b', 'c'});
             return jar;
         },
         "app.jar: is not a jar: it does not end with a zip end record; java stops with "
         "\"Invalid or corrupt jarfile\""},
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
         "app.jar: has no META-INF/MANIFEST.MF; java stops with \"no main manifest attribute\": "
         "build it with a manifest that names the Main-Class"},
        {"lower-case manifest",
         [] {
             return make_zip({{"meta-inf/manifest.mf", "Main-Class: a.B\n"}, {"a/B.class", ""}});
         },
         "app.jar: its manifest is named meta-inf/manifest.mf, not META-INF/MANIFEST.MF; java "
         "stops with \"Invalid or corrupt jarfile\": rename it exactly so"},
        {"no main class",
         [] {
             return make_zip({{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n\r\n", true}});
         },
         "app.jar: its manifest names no Main-Class; java stops with \"no main manifest "
         "attribute\": add a line \"Main-Class: your.main.Class\" before the first empty line"},
        {"main class on an unended line",
         [] {
             return make_zip({{"META-INF/MANIFEST.MF", "Main-Class: a.B"}, {"a/B.class", ""}});
         },
         "app.jar: its manifest's last line \"Main-Class: a.B\" has no line end, and java does "
         "not read it; java stops with \"no main manifest attribute\": end the manifest with a "
         "line end"},
        {"manifest java cannot read",
         [] {
             return make_zip(
                 {{"META-INF/MANIFEST.MF", "\xEF\xBB\xBFMain-Class: a.B\n"}, {"a/B.class", ""}});
         },
         "app.jar: its manifest starts with a byte-order mark"},
        {"first of two manifests unreadable",
         [] {
             return make_zip({{"META-INF/MANIFEST.MF", "bad line\n"},
                              {"META-INF/MANIFEST.MF", "Main-Class: a.B\n"},
                              {"a/B.class", ""}});
         },
         "app.jar: its manifest has a line that is not \"Name: value\""},
        {"class missing",
         [] {
             return make_zip({{"META-INF/MANIFEST.MF", "Main-Class: a.B\n"}});
         },
         "app.jar: its Main-Class a.B is not in it (no a/B.class); java stops with \"Could not "
         "find or load main class a.B\": name a class that the jar holds"},
        {"class named with .class",
         [] {
             return make_zip(
                 {{"META-INF/MANIFEST.MF", "Main-Class: a.B.class\n"}, {"a/B.class", ""}});
         },
         "its Main-Class a.B.class is not in it (no a/B/class.class)"},
        {"versioned class without Multi-Release",
         [] {
             return make_zip({{"META-INF/MANIFEST.MF", "Main-Class: a.B\n"},
                              {"META-INF/versions/9/a/B.class", ""}});
         },
         "it is only at META-INF/versions/9/a/B.class, which java reads when the manifest says "
         "\"Multi-Release: true\""},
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
