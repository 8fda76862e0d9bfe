// Outside tools read a packed file: the host's Java runtime runs it as a
// JAR, the cross toolchain's objdump reads it as a valid PE image with its
// resources, and Python's pefile and XML parser read its version
// information and its manifest.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "packer/base/test_support.h"
#include "packer/image/pe_checksum.h"

namespace packer {
namespace {

using ::testing::HasSubstr;
using namespace packer::testing;

// Each test reads a hello.exe made afresh from the sample configuration, with the jar, pictures
// and version values given on the command line. The values set here are the ones the tests look
// for, so changing one means changing what is expected of it below.
class StandardTools : public ScratchTest {
   protected:
    void SetUp() override {
        ScratchTest::SetUp();
        // The jar comes from a separate build target. A fatal failure in SetUp keeps the test body
        // from running, so a missing jar is reported once with its remedy and not as a string of
        // tool errors.
        ASSERT_TRUE(std::filesystem::exists(sample_jar()))
            << "build the sample_jar target (needs a JDK)";
        // Two icon images and a splash are packed so that the file has bitmap, icon and icon group
        // resources for objdump to list.
        write_file(path("app.ico"),
                   make_ico({make_icon_image(32, 1), make_icon_image(16, 2)}, {32, 16}));
        write_file(path("splash.png"), make_png(4, 3, Bytes(4 * 3 * 4, 90)));
        // The product name is given as UTF-8 bytes beyond ASCII, and the version has three parts.
        // Reading them back shows that the text survives the change to the version resource's
        // UTF-16 and that the fourth number is filled with 0.
        RunResult wrapped = corvanel(
            {"wrap",
             (std::filesystem::path(CORVANEL_SOURCE_DIR) / "sample" / "corvanel.toml").string(),
             "--jar",
             sample_jar().string(),
             "--out",
             "hello.exe",
             "--icon",
             "app.ico",
             "--splash",
             "splash.png",
             "--set",
             "splash_timeout=10",
             "--set",
             "dpi_aware=true",
             "--set",
             "version=3.1.4",
             "--set",
             "product_name=Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac",
             "--set",
             "company=Example Ltd"},
            dir_);
        ASSERT_EQ(wrapped.status, 0) << wrapped.err;
    }
};

// Java finds a ZIP archive from its end, so the launcher image in front of the jar does not stop
// it from being read.
TEST_F(StandardTools, JavaRunsThePackedFileWithItsArguments) {
    // The shell's quotes keep 'b c' together as one argument, so the program must count two
    // arguments and not three.
    RunResult ran =
        run("cd " + shell_quote(dir_.string()) + " && java -jar hello.exe a 'b c'", dir_);
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_THAT(ran.out, HasSubstr("args=2\narg[0]=a\narg[1]=b c\n"));
}

// The section table is read first and the headers with the resource tree second, as objdump prints
// them under different options.
TEST_F(StandardTools, ObjdumpReadsTheImageAndItsResourceDirectory) {
    RunResult headers = run("i686-w64-mingw32-objdump -h " + quoted(path("hello.exe")), dir_);
    ASSERT_EQ(headers.status, 0) << headers.err;
    EXPECT_THAT(headers.out, HasSubstr("file format pei-i386"));
    EXPECT_THAT(headers.out, ::testing::ContainsRegex("[0-9] \\.rsrc +[0-9a-f]+ +[0-9a-f]+"));
    RunResult dump = run("i686-w64-mingw32-objdump -p " + quoted(path("hello.exe")), dir_);
    ASSERT_EQ(dump.status, 0) << dump.err;
    // Entry 2 of the data directory is printed even when it is empty, so the pattern asks for a
    // digit other than 0 in both its address and its size. "00000000 00000000" does not match,
    // while "00005000 000012a4" does.
    EXPECT_THAT(
        dump.out,
        ::testing::ContainsRegex(
            "Entry 2 [0-9a-f]*[1-9a-f][0-9a-f]* [0-9a-f]*[1-9a-f][0-9a-f]* Resource Directory"));
    // The whole file's checksum, as objdump reads it.
    const Bytes file = read_file(path("hello.exe"));
    // The text is built with objdump's own spacing and eight hexadecimal digits: 10 characters, 8
    // digits and the ending zero make 19 of the 32 bytes.
    char checksum[32];
    std::snprintf(checksum, sizeof checksum, "CheckSum\t\t%08x",
                  read_u32(file, pe_checksum_offset(file)));
    // The sum is taken again over the finished file. The field's offset is passed in because a PE
    // checksum counts its own four bytes as zero; otherwise storing the value would change the
    // sum.
    PeChecksum sum(pe_checksum_offset(file));
    sum.add(file);
    EXPECT_EQ(read_u32(file, pe_checksum_offset(file)), sum.value());
    // A field of 0 stands for no checksum at all, so equality alone would not show that one was
    // written.
    EXPECT_NE(sum.value(), 0u);
    EXPECT_THAT(dump.out, HasSubstr(checksum));
    EXPECT_THAT(dump.out, HasSubstr("The .rsrc Resource Directory section"));
    // Types 2 (bitmap), 3 (icons), 10 (entries), 14 (group), no time stamps.
    for (const char* type : {"ID: 0x000002", "ID: 0x000003", "ID: 0x00000a", "ID: 0x00000e"})
        EXPECT_THAT(dump.out, HasSubstr(type));
    EXPECT_THAT(dump.out, HasSubstr("Time: 00000000, Ver: 4/0"));
    // objdump names a damaged resource tree in its text, so the text is searched and the exit
    // status is not relied on alone.
    EXPECT_THAT(dump.out, ::testing::Not(HasSubstr("Corrupt")));
    EXPECT_THAT(dump.out, ::testing::Not(HasSubstr("error")));
}

// Debian's Python with Debian's pefile, both independent of the packer.
constexpr char kReadBack[] = R"(
import json, sys, pefile, xml.etree.ElementTree as tree
pe = pefile.PE(sys.argv[1])
out = {}
fixed = pe.VS_FIXEDFILEINFO[0]
out["file_version"] = [fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
                       fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF]
for info in pe.FileInfo[0]:
    if info.Key == b"StringFileInfo":
        for table in info.StringTable:
            out["table"] = table.LangID.decode()
            out["strings"] = {k.decode(): v.decode() for k, v in table.entries.items()}
    if info.Key == b"VarFileInfo":
        out["translation"] = [list(var.entry.values()) for var in info.Var][0]
for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
    for item in kind.directory.entries:
        for language in item.directory.entries:
            out.setdefault("code_pages", set()).add(language.data.struct.CodePage)
            if kind.id == 24:
                data = pe.get_data(language.data.struct.OffsetToData, language.data.struct.Size)
                root = tree.fromstring(data)
                v1, v3 = "{urn:schemas-microsoft-com:asm.v1}", "{urn:schemas-microsoft-com:asm.v3}"
                out["manifest_id"] = item.id
                out["root"] = root.tag
                out["level"] = root.find(
                    v3 + "trustInfo/" + v3 + "security/" + v3 + "requestedPrivileges/" + v3 +
                    "requestedExecutionLevel").get("level")
                out["supported_os"] = [e.get("Id") for e in root.iter(
                    "{urn:schemas-microsoft-com:compatibility.v1}supportedOS")]
                settings = root.find(v3 + "application/" + v3 + "windowsSettings")
                out["settings"] = {e.tag: e.text for e in settings}
out["code_pages"] = sorted(out["code_pages"])
print(json.dumps(out, sort_keys=True))
)";

// The script turns what pefile and the XML parser found into one JSON object, and the whole object
// is compared. A string or manifest setting too many therefore fails the test just as a missing
// one does.
TEST_F(StandardTools, PefileAndAnXmlParserReadTheVersionInformationAndTheManifest) {
    write_text(path("read_back.py"), kReadBack);
    // The full path keeps another python3 earlier on PATH, which might have no pefile, from being
    // run.
    RunResult read = run(
        "/usr/bin/python3 " + quoted(path("read_back.py")) + " " + quoted(path("hello.exe")), dir_);
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(nlohmann::json::parse(read.out), nlohmann::json::parse(R"({
        "file_version": [3, 1, 4, 0],
        "table": "040904B0",
        "strings": {"CompanyName": "Example Ltd", "FileVersion": "3.1.4",
                    "OriginalFilename": "hello.exe", "ProductName": "Caf\u00e9 \u65e5\u672c",
                    "ProductVersion": "3.1.4"},
        "translation": ["0x0409 0x04b0"],
        "code_pages": [65001],
        "manifest_id": 1,
        "root": "{urn:schemas-microsoft-com:asm.v1}assembly",
        "level": "asInvoker",
        "supported_os": ["{e2011457-1546-43c5-a5fe-008deee3d3f0}",
                         "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                         "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                         "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                         "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"],
        "settings": {
            "{http://schemas.microsoft.com/SMI/2019/WindowsSettings}activeCodePage": "UTF-8",
            "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}dpiAware": "true/pm",
            "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}dpiAwareness":
                "PerMonitorV2, PerMonitor"}
    })"));
}

}  // namespace
}  // namespace packer
