// The packer accepts exactly the archives that the host's `java -jar` runs
// from behind the launcher. Each archive is made here with the JDK's tools
// and zip, then given to the packer and, joined to the launcher image as the
// packer would write it, to java.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "packer/base/test_support.h"
#include "packer/image/pe_checksum.h"

namespace packer {
namespace {

using ::testing::HasSubstr;
using namespace packer::testing;

// Shell functions for the cases: `classes` holds demo/Hello.class.
// manifest TEXT: a folder t/ with the class and that META-INF/MANIFEST.MF.
constexpr const char* kPrelude =
    "set -e\n"
    "manifest() { rm -rf t && mkdir -p t/META-INF && cp -r classes/demo t/ &&"
    " printf \"$1\" > t/META-INF/MANIFEST.MF; }\n"
    "zipped() { (cd t && zip -q -r -X \"$@\" ../case.jar META-INF demo); }\n";

struct CorpusCase {
    const char* what;
    const char* make;  // shell commands that write case.jar
    bool runs;         // what java does with the packed file
};

const CorpusCase kCorpus[] = {
    {"jar tool, deflated with data descriptors",
     "jar --create --file case.jar --main-class demo.Hello -C classes .", true},
    {"jar tool, stored",
     "jar --create --file case.jar --no-compress --main-class demo.Hello -C "
     "classes .",
     true},
    {"zip, deflated, sizes in the local headers", "manifest 'Main-Class: demo.Hello\\n'; zipped",
     true},
    {"zip streamed, data descriptors",
     "manifest 'Main-Class: demo.Hello\\n'; (cd t && zip -q -r - META-INF demo) > case.jar", true},
    {"zip, stored", "manifest 'Main-Class: demo.Hello\\n'; zipped -0", true},
    {"archive comment",
     "manifest 'Main-Class: demo.Hello\\n'; zipped; echo 'a comment' | zip -q -z case.jar", true},
    {"zip64 records of a small archive", "manifest 'Main-Class: demo.Hello\\n'; zipped -fz", false},
    {"zip64 archive of 65536 more entries", "", false},  // written by large_zip64_jar()
    {"crlf, cr and continuation lines",
     "manifest 'Manifest-Version: 1.0\\r\\nCreated-By: x\\rMain-Class: demo.He\\r\\n llo\\r\\n'; "
     "zipped",
     true},
    {"byte-order mark", "manifest '\\xef\\xbb\\xbfMain-Class: demo.Hello\\n'; zipped", false},
    {"lower-case manifest name",
     "manifest 'Main-Class: demo.Hello\\n'; mv t/META-INF t/meta-inf;"
     " mv t/meta-inf/MANIFEST.MF t/meta-inf/manifest.mf; (cd t && zip -q -r ../case.jar meta-inf "
     "demo)",
     false},
    {"missing line end", "manifest 'Manifest-Version: 1.0\\nMain-Class: demo.Hello'; zipped",
     false},
    {"two Main-Class lines, the last right",
     "manifest 'Main-Class: demo.Nope\\nMain-Class: demo.Hello\\n'; zipped", true},
    {"two Main-Class lines, the last wrong",
     "manifest 'Main-Class: demo.Hello\\nMain-Class: demo.Nope\\n'; zipped", false},
    {"missing class", "manifest 'Main-Class: demo.Nope\\n'; zipped", false},
    {"no Main-Class", "manifest 'Manifest-Version: 1.0\\n'; zipped", false},
    {"header without a space", "manifest 'Main-Class:demo.Hello\\n'; zipped", false},
    {"line longer than java reads",
     "manifest \"X-Long: $(printf %0600d 0)\\nMain-Class: demo.Hello\\n\"; zipped", false},
    {"multi-release, class only for java 9 and later",
     "manifest 'Main-Class: demo.Hello\\nMulti-Release: true\\n';"
     " mkdir -p t/META-INF/versions/9 && mv t/demo t/META-INF/versions/9/;"
     " (cd t && zip -q -r ../case.jar META-INF)",
     true},
    {"versioned class without Multi-Release",
     "manifest 'Main-Class: demo.Hello\\n';"
     " mkdir -p t/META-INF/versions/9 && mv t/demo t/META-INF/versions/9/;"
     " (cd t && zip -q -r ../case.jar META-INF)",
     false},
    {"bytes after the end record",
     "manifest 'Main-Class: demo.Hello\\n'; zipped; printf xx >> case.jar", false},
};

// A jar too large for a plain zip, written as a stream: the manifest, the
// class and 65536 empty entries, with the zip64 end record and locator and
// an end record whose counts say 0xffff.
Bytes large_zip64_jar(const Bytes& manifest, const Bytes& class_file) {
    std::vector<ZipEntry> entries = {
        {"META-INF/MANIFEST.MF", std::string(manifest.begin(), manifest.end())},
        {"demo/Hello.class", std::string(class_file.begin(), class_file.end())}};
    for (int i = 0; i < 65536; ++i) entries.push_back({"f/" + std::to_string(i), ""});
    Bytes jar = make_zip(entries);
    const std::size_t end = jar.size() - 22;
    const std::uint64_t count = entries.size();
    const std::uint64_t directory_size = read_u32(jar, end + 12);
    const std::uint64_t directory_offset = read_u32(jar, end + 16);
    Bytes records;
    append_u32(records, 0x06064b50);
    append_u32(records, 44);  // the record's size after this field
    append_u32(records, 0);
    append_u16(records, 45);
    append_u16(records, 45);
    append_u32(records, 0);
    append_u32(records, 0);
    for (const std::uint64_t value : {count, count, directory_size, directory_offset}) {
        append_u32(records, static_cast<std::uint32_t>(value));
        append_u32(records, static_cast<std::uint32_t>(value >> 32));
    }
    append_u32(records, 0x07064b50);
    append_u32(records, 0);
    append_u32(records, static_cast<std::uint32_t>(end));  // the zip64 end record's offset
    append_u32(records, 0);
    append_u32(records, 1);
    jar.insert(jar.begin() + static_cast<std::ptrdiff_t>(end), records.begin(), records.end());
    write_u16(jar, jar.size() - 14, 0xffff);
    write_u16(jar, jar.size() - 12, 0xffff);
    return jar;
}

// What java prints when it stops, as the packer's refusal quotes it.
std::string quoted_java_message(const std::string& refusal) {
    const std::string marker = "java stops with \"";
    const std::size_t start = refusal.find(marker);
    if (start == std::string::npos) return "";
    const std::size_t from = start + marker.size();
    return refusal.substr(from, refusal.find('"', from) - from);
}

class JavaCorpus : public ScratchTest {
   protected:
    void SetUp() override {
        ScratchTest::SetUp();
        ASSERT_TRUE(std::filesystem::exists(sample_jar()))
            << "build the sample_jar target (needs a JDK)";
        RunResult unpacked = run("cd " + shell_quote(dir_.string()) +
                                     " && mkdir classes && cd classes && unzip -q " +
                                     quoted(sample_jar()) + " demo/Hello.class",
                                 dir_);
        ASSERT_EQ(unpacked.status, 0) << unpacked.err;
        // The image every case is packed into, as the packer writes it.
        RunResult packed = corvanel(wrap_arguments(sample_jar().string()), dir_);
        ASSERT_EQ(packed.status, 0) << packed.err;
        RunResult shown = corvanel({"show", "--json", "app.exe"}, dir_);
        ASSERT_EQ(shown.status, 0) << shown.err;
        const Bytes packed_file = read_file(path("app.exe"));
        image_.assign(packed_file.begin(),
                      packed_file.begin() +
                          nlohmann::json::parse(shown.out)["image_size"].get<std::ptrdiff_t>());
    }

    static std::vector<std::string> wrap_arguments(const std::string& jar) {
        return {"wrap", "--jar", jar, "--out", "app.exe", "--set", "min_version=1.8"};
    }

    RunResult java_jar(const std::string& file) {
        return run("cd " + shell_quote(dir_.string()) + " && java -jar " + shell_quote(file), dir_);
    }

    Bytes image_;
};

TEST_F(JavaCorpus, ThePackerAcceptsExactlyWhatJavaRunsBehindTheLauncher) {
    const std::filesystem::path jar = path("case.jar");
    for (const CorpusCase& c : kCorpus) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(jar);
        std::filesystem::remove(path("app.exe"));
        if (*c.make) {
            RunResult made = run(
                "cd " + shell_quote(dir_.string()) + " && {\n" + kPrelude + c.make + "\n}", dir_);
            ASSERT_EQ(made.status, 0) << made.err;
        } else {
            write_file(jar, large_zip64_jar(bytes_of("Main-Class: demo.Hello\n"),
                                            read_file(path("classes/demo/Hello.class"))));
            EXPECT_EQ(java_jar("case.jar").status, 0) << "java runs it on its own";
        }
        Bytes joined = image_;
        const Bytes archive = read_file(jar);
        joined.insert(joined.end(), archive.begin(), archive.end());
        // The packer writes the whole file's checksum.
        PeChecksum sum(pe_checksum_offset(joined));
        sum.add(joined);
        write_u32(joined, pe_checksum_offset(joined), sum.value());
        write_file(path("joined.exe"), joined);

        RunResult ran = java_jar("joined.exe");
        EXPECT_EQ(ran.status == 0, c.runs) << ran.out << ran.err;
        if (c.runs) {
            EXPECT_THAT(ran.out, HasSubstr("Hello from a packed Java application."));
        }

        RunResult packed = corvanel(wrap_arguments("case.jar"), dir_);
        EXPECT_EQ(packed.status == 0, c.runs) << packed.err;
        if (packed.status == 0) {
            EXPECT_EQ(read_file(path("app.exe")), joined);
        } else {
            EXPECT_EQ(std::count(packed.err.begin(), packed.err.end(), '\n'), 1) << packed.err;
            const std::string message = quoted_java_message(packed.err);
            EXPECT_THAT(message, ::testing::Not(::testing::IsEmpty())) << packed.err;
            EXPECT_THAT(ran.err, HasSubstr(message));
        }
    }
}

}  // namespace
}  // namespace packer
