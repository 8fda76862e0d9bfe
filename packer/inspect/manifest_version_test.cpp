// The manifest and the version information a packed file carries, read
// back through `show --json` and the resource directory: which manifest each
// setting writes, the code page the texts and data entries get with it, the
// version resource's bytes, and the layout rule that ties the code page to
// the manifest.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "packer/base/test_support.h"
#include "packer/inspect/launcher_file.h"
#include "packer/resources/manifest.h"
#include "packer/resources/version_resource.h"

namespace packer {
namespace {

using nlohmann::json;
using ::testing::Contains;
using ::testing::HasSubstr;
using namespace packer::testing;

// The two last characters do not exist in Windows-1252, so this title fits only a launcher whose
// manifest declares UTF-8; the 1252 cases pack a shorter one.
constexpr char kTitle[] = "Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac";  // "Café 日本"

// Each test gets a scratch directory with a small app.jar. pack() writes to the same out.exe each
// time, so code_pages() and read_launcher_file() see only the latest pack; read what you need from
// one result before packing again.
class Packed : public ScratchTest {
   protected:
    void SetUp() override {
        ScratchTest::SetUp();
        write_file(path("app.jar"), make_jar("demo.Main"));
    }
    // Packs with `more` and gives `show --json`.
    json pack(const std::vector<std::string>& more) {
        // The caller's arguments go last, so a test can add settings and rely on their order among
        // themselves.
        std::vector<std::string> arguments = {"wrap",    "--jar", "app.jar",     "--out",
                                              "out.exe", "--set", "min_version="};
        arguments.insert(arguments.end(), more.begin(), more.end());
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns json. After a failed run the parse below throws on output that is
        // not JSON, which also fails the test.
        RunResult wrapped = corvanel(arguments, dir_);
        EXPECT_EQ(wrapped.status, 0) << wrapped.err;
        // Kept for tests that check the text of a warning; the next pack overwrites it.
        last_warnings_ = wrapped.err;
        RunResult shown = corvanel({"show", "out.exe", "--json"}, dir_);
        EXPECT_EQ(shown.status, 0) << shown.err;
        return json::parse(shown.out);
    }
    // The code pages the data entries name, one each.
    std::set<std::uint32_t> code_pages() {
        // Reads the resource directory directly, as the JSON is not the source here. The set folds
        // equal pages together, so comparing it with a set of one page proves that all entries
        // agree. A file that cannot be read gives an empty set, which matches no expectation.
        Result<LauncherFile> file = read_launcher_file(path("out.exe"));
        EXPECT_TRUE(file.ok());
        std::set<std::uint32_t> pages;
        if (file && file->resources)
            for (const ResourceBlockInfo& block : file->resources->blocks)
                pages.insert(block.code_page);
        return pages;
    }
    std::string last_warnings_;
};

// The value is padded with spaces and in lower case on purpose: the report must give "utf-8",
// trimmed but with its case kept, and the code page must still come out as 65001.
const char kUtf8Manifest[] =
    "<?xml version=\"1.0\"?>\n<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" "
    "manifestVersion=\"1.0\"><application xmlns=\"urn:schemas-microsoft-com:asm.v3\">"
    "<windowsSettings><activeCodePage "
    "xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\"> utf-8 </activeCodePage>"
    "</windowsSettings></application></assembly>";
// Sets the execution level and nothing else, with single quotes and no XML declaration, so the
// reader has to cope with absent settings and with the other quoting style.
const char kLegacyManifest[] =
    "<assembly xmlns='urn:schemas-microsoft-com:asm.v1' manifestVersion='1.0'><trustInfo "
    "xmlns='urn:schemas-microsoft-com:asm.v3'><security><requestedPrivileges>"
    "<requestedExecutionLevel level='requireAdministrator'/></requestedPrivileges></security>"
    "</trustInfo></assembly>";

// One row of the table below: the settings to pack with, and what must be read back from the file
// they give.
struct ManifestCase {
    const char* what;
    std::vector<std::string> settings;
    // A null here means that the file carries no manifest at all, unlike a manifest whose settings
    // are all empty.
    json manifest;  // as `show --json` tells it
    std::uint32_t code_page;
    // The title's raw bytes in `code_page`, without the final NUL, which the loop adds.
    std::string stored_title;
};

TEST_F(Packed, EachManifestSettingWritesItsManifestAndCodePage) {
    write_text(path("utf8.manifest"), kUtf8Manifest);
    write_text(path("legacy.manifest"), kLegacyManifest);
    // Settings the manifest leaves out are reported as empty strings or an empty array; the
    // members themselves stay. Two rows share this value.
    const json legacy = {{"execution_level", "requireAdministrator"},
                         {"ui_access", ""},
                         {"supported_os", json::array()},
                         {"active_code_page", ""},
                         {"dpi_aware", ""},
                         {"dpi_awareness", ""}};
    // A braced list of plain strings becomes a JSON array, while a list made up only of name and
    // value pairs, as in the rows below, becomes an object.
    const json systems = {"Windows Vista", "Windows 7", "Windows 8", "Windows 8.1",
                          "Windows 10 and 11"};
    // The code page follows from the manifest alone: 65001 where it declares UTF-8, and 1252 where
    // it does not or where there is none. The last row sets `manifest` twice and expects the later
    // value to win.
    const ManifestCase cases[] = {
        {"the built-in manifest",
         {},
         {{"execution_level", "asInvoker"},
          {"ui_access", "false"},
          {"supported_os", systems},
          {"active_code_page", "UTF-8"},
          {"dpi_aware", ""},
          {"dpi_awareness", ""}},
         65001,
         kTitle},
        {"dpi_aware",
         {"--set", "dpi_aware=true"},
         {{"execution_level", "asInvoker"},
          {"ui_access", "false"},
          {"supported_os", systems},
          {"active_code_page", "UTF-8"},
          {"dpi_aware", "true/pm"},
          {"dpi_awareness", "PerMonitorV2, PerMonitor"}},
         65001,
         kTitle},
        {"no manifest", {"--set", "manifest=false"}, nullptr, 1252, "Caf\xe9"},
        {"dpi_aware false without a manifest",
         {"--set", "manifest=false", "--set", "dpi_aware=false"},
         nullptr,
         1252,
         "Caf\xe9"},
        {"a manifest of one's own declaring UTF-8",
         {"--manifest", "utf8.manifest"},
         {{"execution_level", ""},
          {"ui_access", ""},
          {"supported_os", json::array()},
          {"active_code_page", "utf-8"},
          {"dpi_aware", ""},
          {"dpi_awareness", ""}},
         65001,
         kTitle},
        {"a manifest of one's own without UTF-8",
         {"--manifest", "legacy.manifest"},
         legacy,
         1252,
         "Caf\xe9"},
        {"false, then a file again",
         {"--set", "manifest=false", "--set", "manifest=legacy.manifest"},
         legacy,
         1252,
         "Caf\xe9"},
    };
    for (const ManifestCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> settings = c.settings;
        // For 1252 the title is cut to "Café", which that page can hold. Its last letter arrives
        // as the two bytes c3 a9 and must be stored as the single byte e9.
        const bool latin = c.code_page == 1252;
        settings.insert(settings.end(), {"--set", std::string("message_title=") +
                                                      (latin ? "Caf\xc3\xa9" : kTitle)});
        json report = pack(settings);
        // The size changes with the manifest's text, so it is left out of the comparison. The null
        // test comes first because erasing a key from a JSON null throws.
        if (!report["manifest"].is_null()) report["manifest"].erase("size");
        EXPECT_EQ(report["manifest"], c.manifest);
        EXPECT_EQ(code_pages(), std::set<std::uint32_t>{c.code_page});
        std::string hex;
        // The terminating NUL is part of the stored entry: "Caf\xe9" gives 636166e900. The bytes
        // are taken as unsigned char because a negative char would be widened with leading ff
        // digits, and the three-character buffer would then keep "ff" for each such byte.
        for (const unsigned char byte : c.stored_title + '\0') {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02x", byte);
            hex += pair;
        }
        // The title is found by its position, second among the entries, so an entry that comes to
        // be listed before it moves this index.
        EXPECT_EQ(report["entries"][1]["hex"], hex);
        // The value is shown in UTF-8 whatever the page, so this proves that the decoding undoes
        // the encoding checked above.
        EXPECT_EQ(report["entries"][1]["value"], latin ? "Caf\xc3\xa9" : kTitle);
        // A file straight from the packer must give `check` nothing to fail on, in every row.
        EXPECT_EQ(corvanel({"check", "out.exe"}, dir_).status, 0);
    }
    // One's own manifest is stored byte for byte.
    pack({"--manifest", "utf8.manifest"});
    // `show` tells only the settings it understood, so the stored bytes have to be fetched from
    // the resource tree.
    Result<LauncherFile> file = read_launcher_file(path("out.exe"));
    ASSERT_TRUE(file.ok());
    const Bytes* stored = file->resources->tree.find(rt::kManifest, kManifestId);
    ASSERT_NE(stored, nullptr);
    // This includes the XML declaration and the spaces around utf-8, which the reported settings
    // do not show.
    EXPECT_EQ(*stored, bytes_of(kUtf8Manifest));
}

TEST_F(Packed, TheVersionKeysBecomeTheVersionInformation) {
    // 300 does not fit in a byte and 65535 is the largest number a 16-bit part can hold, so a part
    // stored too narrow would show.
    json report = pack({"--set", "version=1.20.300.65535", "--set",
                        std::string("product_name=") + kTitle, "--set", "company=Example Ltd",
                        "--set", "copyright=(c) 2026", "--set", "description=The demo", "--set",
                        "internal_name=demo", "--set", "original_filename=demo.exe"});
    // The single `version` key fills both the file and the product version, as numbers and as
    // strings. Objects compare by key, so the order of the strings is not tested here.
    EXPECT_EQ(report["version"], json({{"file_version", "1.20.300.65535"},
                                       {"product_version", "1.20.300.65535"},
                                       {"string_table", "040904B0"},
                                       {"translation", "040904B0"},
                                       {"strings",
                                        {{"CompanyName", "Example Ltd"},
                                         {"FileDescription", "The demo"},
                                         {"FileVersion", "1.20.300.65535"},
                                         {"InternalName", "demo"},
                                         {"LegalCopyright", "(c) 2026"},
                                         {"OriginalFilename", "demo.exe"},
                                         {"ProductName", kTitle},
                                         {"ProductVersion", "1.20.300.65535"}}}}));
    // The product name holds characters outside Windows-1252, yet the page named by the data
    // entries is still the one the built-in manifest declares.
    EXPECT_EQ(code_pages(), std::set<std::uint32_t>{65001});
    EXPECT_EQ(corvanel({"check", "out.exe"}, dir_).status, 0);

    // A short version fills the rest with 0; the original name defaults to the output's.
    report = pack({"--set", "version=7"});
    // Only the four numbers are filled up; the strings below keep the text as it was given, "7".
    EXPECT_EQ(report["version"]["file_version"], "7.0.0.0");
    EXPECT_EQ(
        report["version"]["strings"],
        json({{"FileVersion", "7"}, {"OriginalFilename", "out.exe"}, {"ProductVersion", "7"}}));
    report = pack({"--set", "product_name=Demo"});
    // product_name alone is enough for a version resource. The numbers are then all 0, and no
    // FileVersion or ProductVersion string is made up for them.
    EXPECT_EQ(report["version"]["file_version"], "0.0.0.0");
    EXPECT_EQ(report["version"]["strings"],
              json({{"OriginalFilename", "out.exe"}, {"ProductName", "Demo"}}));

    // Without version or product_name nothing is written, and that is said.
    report = pack({"--set", "company=Example Ltd"});
    // A warning and not an error: pack() has already checked that the run ended with status 0.
    EXPECT_TRUE(report["version"].is_null());
    EXPECT_THAT(last_warnings_,
                HasSubstr("warning: company: no version information is written without version "
                          "or product_name, so this is left out\n"));
}

// Pairs each text with either the code page it leads to or the start of the reader's complaint.
TEST(ManifestReader, WellFormedAsmV1AssembliesOnly) {
    const std::string v1 = "urn:schemas-microsoft-com:asm.v1";
    struct Case {
        std::string xml;
        std::string problem;  // empty: read
        // Looked at only in rows that are read; 1252 is what a manifest without a UTF-8
        // declaration leads to.
        std::uint32_t code_page = 1252;
    };
    // The namespace decides and not the prefix, so m:assembly is accepted while the same name
    // without a namespace, or in asm.v2, is refused. An unclosed element, a repeated attribute, a
    // second root and an empty text all break the XML rules and are refused before the root's name
    // matters.
    const Case cases[] = {
        {builtin_manifest(false), "", 65001},
        {builtin_manifest(true), "", 65001},
        {"<assembly xmlns='" + v1 + "'/>", ""},
        {"<m:assembly xmlns:m='" + v1 + "'/>", ""},
        {"<assembly xmlns='" + v1 +
             "'><x:activeCodePage xmlns:x='y'>Legacy</x:activeCodePage>"
             "</assembly>",
         ""},
        {"<assembly xmlns='" + v1 + "'><activeCodePage>UTF-8</activeCodePage></assembly>", "",
         65001},
        {"<assembly xmlns='urn:schemas-microsoft-com:asm.v2'/>", "is not a manifest"},
        {"<assembly/>", "is not a manifest"},
        {"<other xmlns='" + v1 + "'/>", "is not a manifest"},
        {"", "is not well-formed XML: line 1: "},
        {"<assembly xmlns='" + v1 + "'><a></assembly>", "is not well-formed XML: line 1: "},
        {"<assembly xmlns='" + v1 + "' a='1' a='2'/>", "is not well-formed XML: line 1: "},
        {"<assembly xmlns='" + v1 + "'/><assembly xmlns='" + v1 + "'/>",
         "is not well-formed XML: line 1: "},
        // Entities are never expanded: no document type declaration at all.
        {"<!DOCTYPE assembly [<!ENTITY a 'aaaa'>]>\n<assembly xmlns='" + v1 + "'>&a;</assembly>",
         "is not well-formed XML: line 1: a document type declaration is not allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        Result<ManifestSettings> read = read_manifest(bytes_of(c.xml), "m");
        if (c.problem.empty()) {
            ASSERT_TRUE(read.ok()) << read.message();
            EXPECT_EQ(ansi_code_page(*read), c.code_page);
        } else {
            ASSERT_FALSE(read.ok());
            EXPECT_THAT(read.message(), HasSubstr("m: " + c.problem));
        }
    }
}

TEST(VersionResource, LaidOutAsThePlatformReadsIt) {
    VersionInfo info;
    // Eight different numbers, so that swapped halves, or a file version mixed up with the product
    // version, cannot go unnoticed.
    info.file_version = {1, 2, 3, 4};
    info.product_version = {5, 6, 7, 8};
    // The emoji takes four bytes in UTF-8 and a surrogate pair, two units, in UTF-16, so the round
    // trip below fails if a length counts characters instead of units.
    info.strings = {{"ProductName", "A\xf0\x9f\x98\x80"}};  // a character beyond 16 bits
    const Bytes data = write_version_resource(info);
    // VS_VERSION_INFO: its length, 52 bytes of fixed information, binary,
    // the key's 16 UTF-16 units and a pad to 40.
    EXPECT_EQ(read_u16(data, 0), data.size());
    EXPECT_EQ(read_u16(data, 2), 52u);
    EXPECT_EQ(read_u16(data, 4), 0u);
    // The key starts after three 16-bit fields. 6 + 16 * 2 = 38, and padding to a multiple of 4
    // puts the fixed information at 40.
    EXPECT_EQ(read_u16(data, 6), 'V');
    EXPECT_EQ(read_u32(data, 40), 0xFEEF04BDu);
    // Each 32-bit field holds two numbers with the first in the high half, so 1 and 2 give
    // 0x00010002.
    EXPECT_EQ(read_u32(data, 48), 0x00010002u);  // file version 1.2
    EXPECT_EQ(read_u32(data, 52), 0x00030004u);  // .3.4
    EXPECT_EQ(read_u32(data, 56), 0x00050006u);
    EXPECT_EQ(read_u32(data, 60), 0x00070008u);
    EXPECT_EQ(read_u32(data, 72), 0x40004u);  // VOS_NT_WINDOWS32
    EXPECT_EQ(read_u32(data, 76), 1u);        // VFT_APP
    // StringFileInfo right after the fixed information, a text block.
    EXPECT_EQ(read_u16(data, 92 + 4), 1u);
    // 92 is 40 + 52, the end of the fixed information; this block repeats the same header, with
    // its key at 6.
    EXPECT_EQ(read_u16(data, 92 + 6), 'S');
    // The Translation ends the resource: US English, Unicode.
    EXPECT_EQ(read_u32(data, data.size() - 4), 0x04B00409u);

    // The offsets above pin the writer down on their own, since a mistake shared by writer and
    // reader would survive the round trip.
    Result<VersionInfo> back = read_version_resource(data);
    ASSERT_TRUE(back.ok()) << back.message();
    EXPECT_EQ(back->file_version, info.file_version);
    EXPECT_EQ(back->product_version, info.product_version);
    EXPECT_EQ(back->strings, info.strings);
    EXPECT_EQ(back->table, "040904B0");
    // The same pair as the table's name with its halves the other way round: language 0409 is in
    // the low half and code page 04B0 in the high half.
    EXPECT_EQ(back->translations, std::vector<std::uint32_t>{0x04B00409});

    // The cuts leave nothing, stop inside the key, stop inside the fixed information (40 to 92),
    // and drop only the last byte of the translation.
    for (std::size_t cut : {std::size_t{0}, std::size_t{10}, std::size_t{60}, data.size() - 1}) {
        SCOPED_TRACE(cut);
        Bytes short_data(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(read_version_resource(short_data).ok());
    }
}

TEST(VersionResource, VersionTextsAreOneToFourNumbersTo65535) {
    const std::pair<const char*, std::optional<VersionNumbers>> cases[] = {
        {"1", VersionNumbers{1, 0, 0, 0}},
        {"1.2", VersionNumbers{1, 2, 0, 0}},
        {"0.0.0.0", VersionNumbers{0, 0, 0, 0}},
        {"65535.65535.65535.65535", VersionNumbers{65535, 65535, 65535, 65535}},
        {"01.002", VersionNumbers{1, 2, 0, 0}},
        {"1.2.3.4.5", std::nullopt},
        {"65536", std::nullopt},
        {"1.2.3.99999", std::nullopt},
        {"", std::nullopt},
        {".1", std::nullopt},
        {"1.", std::nullopt},
        {"1..2", std::nullopt},
        {"1.-2", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1,2", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        Result<VersionNumbers> parsed = parse_version(text, "version");
        EXPECT_EQ(parsed.ok(), expected.has_value()) << parsed.message();
        // The line above has already reported a disagreement, so the values are compared only when
        // both exist.
        if (parsed && expected) {
            EXPECT_EQ(*parsed, *expected);
        }
    }
}

// Every data entry names the code page the manifest leaves the launcher in.
TEST(ResourceLayoutCodePage, DataEntriesNameTheManifestsCodePage) {
    const std::string manifest = builtin_manifest(false);
    struct Case {
        const char* what;
        bool with_manifest;
        std::uint32_t written;
        // The exact messages in the order they must come; empty when the entries agree with the
        // manifest.
        std::vector<std::string> problems;
    };
    // With both resources present a wrong page is reported twice, since the manifest's own data
    // entry must follow the rule too. Only messages about a declared UTF-8 give the reason in
    // brackets.
    const Case cases[] = {
        {"UTF-8 declared and named", true, 65001, {}},
        {"no manifest, Windows-1252", false, 1252, {}},
        {"UTF-8 declared, 1252 named",
         true,
         1252,
         {"type 10 id 111 has code page 1252, not 65001 (the manifest declares UTF-8)",
          "type 24 id 1 has code page 1252, not 65001 (the manifest declares UTF-8)"}},
        {"no manifest, 65001 named",
         false,
         65001,
         {"type 10 id 111 has code page 65001, not 1252"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResourceTree tree;
        tree.set(rt::kRcData, 111, Bytes{'a', 0});
        if (c.with_manifest) tree.set(rt::kManifest, kManifestId, bytes_of(manifest));
        // Sets the page without regard to the manifest, which is how the last two rows make the
        // two disagree.
        tree.set_code_page(c.written);
        Result<ResourceLayout> layout = lay_out_resources(tree, 512);
        ASSERT_TRUE(layout.ok());
        // Data entries hold addresses relative to the image and not to the section, so writer and
        // reader must be given the same section address.
        Result<Bytes> section = write_resource_section(tree, *layout, 0x3000);
        ASSERT_TRUE(section.ok());
        EXPECT_EQ(resource_layout_problems(read_resource_section(*section, 0x3000), *section),
                  c.problems);
    }
}

}  // namespace
}  // namespace packer
