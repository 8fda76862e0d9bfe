// The launcher under the manifest the packer writes by default, whose
// activeCodePage makes the ANSI calls UTF-8: started from a folder and with
// arguments outside Windows-1252, a title in any script, file names that the
// old code page maps onto another file. Each case runs with the manifest and
// with manifest = false, which keeps the old behaviour, so that the test
// shows what the manifest changes.
#include <string>
#include <vector>

#include "tests/wine/launch_fixture.h"

namespace rig {
namespace {

// "C:\Ünïcödé-日本語" and the title "Café 日本", in UTF-8.
const std::string kFolderName =
    "\xC3\x9Cn\xC3\xAF"
    "c\xC3\xB6"
    "d\xC3\xA9-\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
const std::string kFolder = "C:\\" + kFolderName;
const std::string kTitle = "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC";

class UnicodeTest : public WineTest {
   protected:
    void SetUp() override {
        WineTest::SetUp();
        fs::remove_all(unicode_folder());
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(unicode_folder());
        WineTest::TearDown();
    }
    static fs::path unicode_folder() { return drive_c() / kFolderName; }

    // Packs the sample into `exe` with these --set settings.
    static void pack_launcher(const fs::path& exe, const std::vector<std::string>& settings) {
        Pack pack;
        pack.out = exe;
        pack.settings = settings;
        rig::pack(pack);
    }

    // Starts `exe` (a UTF-8 Windows path) with CreateProcessW, the tail after
    // its quoted path, from its own folder.
    Report start_wide(const std::string& exe, const std::string& tail = {}) {
        Start start;
        start.wide = true;
        start.application = exe;
        start.command_line = "\"" + exe + "\"" + (tail.empty() ? "" : " " + tail);
        start.folder = exe.substr(0, exe.rfind('\\'));
        return run(start);
    }
};

TEST_F(UnicodeTest, AFolderAndArgumentsOutsideTheOldCodePageReachTheChildExactly) {
    install_standin(unicode_folder() / "jre");
    const std::string tail = "\xC3\xA4 \"\xE6\x97\xA5\xE6\x9C\xAC \xE8\xAA\x9E\"";  // ä "日本 語"
    pack_launcher(unicode_folder() / "app.exe", {"message_title=" + kTitle, "runtime_dir=jre"});
    Report report = start_wide(kFolder + "\\app.exe", tail);
    EXPECT_EQ(report.exit_status, 0u);
    EXPECT_TRUE(report.messages.empty()) << report.messages[0].text;
    std::vector<RuntimeStart> starts = runtime_starts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].command_line_w,
              "\"" + kFolder + "\\jre\\bin\\javaw.exe\" -jar \"" + kFolder + "\\app.exe\" " + tail);
}

TEST_F(UnicodeTest, AFailuresMessageShowsTheTitleAndThePathExactly) {
    struct Case {
        const char* what;
        std::vector<std::string> settings;
        std::string caption;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"the manifest: the failure of the runtime search, under the title",
         {"message_title=" + kTitle, "runtime_dir=jre", "runtime_search=legacy"},
         kTitle,
         "Cannot find bundled JRE or javaw.exe is missing."},
        // Without it the launcher learns its path with "?" for what
        // Windows-1252 cannot hold and cannot open itself, before the title
        // is read.
        {"manifest = false: the old failure",
         {"manifest=false", "message_title=Caf\xC3\xA9", "runtime_dir=jre"},
         "corvanel",
         "Cannot find file: C:\\\xC3\x9Cn\xC3\xAF"
         "c\xC3\xB6"
         "d\xC3\xA9-???\\app.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pack_launcher(unicode_folder() / "app.exe", c.settings);
        Report report = start_wide(kFolder + "\\app.exe");
        EXPECT_EQ(report.exit_status, 1u);
        ASSERT_EQ(report.messages.size(), 1u);
        EXPECT_EQ(report.messages[0].caption, c.caption);
        EXPECT_EQ(report.messages[0].text, c.text);
    }
    EXPECT_TRUE(runtime_starts(1, 1500).empty()) << "a runtime was started";
}

// Windows-1252 maps a full-width letter onto its plain look-alike: the old
// launcher named "ｓetup.exe" read its path as "setup.exe", loaded that
// file's configuration and passed that file to the runtime.
TEST_F(UnicodeTest, ALookAlikeNameLoadsItsOwnConfiguration) {
    const std::string look_alike =
        "\xEF\xBD\x93"
        "etup.exe";  // U+FF53, then "etup.exe"
    install_standin(folder() / "jre-plain");
    install_standin(folder() / "jre-wide");
    struct Case {
        const char* what;
        std::string manifest;  // --set manifest=...; empty: the built-in one
        std::string runtime;   // the runtime folder that starts
        std::string archive;   // the file passed after -jar
    };
    const std::vector<Case> cases = {
        {"the manifest", "", "jre-wide", look_alike},
        {"manifest = false", "false", "jre-plain", "setup.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(standin_record());
        std::vector<std::string> plain = {"runtime_dir=jre-plain"};
        std::vector<std::string> wide = {"runtime_dir=jre-wide"};
        if (!c.manifest.empty()) {
            plain.push_back("manifest=" + c.manifest);
            wide.push_back("manifest=" + c.manifest);
        }
        pack_launcher(folder() / "setup.exe", plain);
        pack_launcher(folder() / look_alike, wide);
        Report report = start_wide(win() + "\\" + look_alike);
        EXPECT_EQ(report.exit_status, 0u);
        std::vector<RuntimeStart> starts = runtime_starts(1);
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].command_line_w, "\"" + win() + "\\" + c.runtime +
                                                "\\bin\\javaw.exe\" -jar \"" + win() + "\\" +
                                                c.archive + "\"");
    }
}

// Windows-1252 maps a full-width quotation mark (U+FF02) onto '"': the old
// launcher passed the argument ＂a b＂ on as "a b", one argument instead of
// two with their marks.
TEST_F(UnicodeTest, FullWidthQuotesInAnArgumentStayCharacters) {
    const std::string quote = "\xEF\xBC\x82";
    const std::string tail = quote + "a b" + quote;
    install_standin(folder() / "jre");
    struct Case {
        const char* what;
        std::vector<std::string> settings;
        std::string child_tail;
    };
    const std::vector<Case> cases = {
        {"the manifest", {"runtime_dir=jre"}, tail},
        {"manifest = false", {"runtime_dir=jre", "manifest=false"}, "\"a b\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(standin_record());
        pack_launcher(folder() / "demo.exe", c.settings);
        Report report = start_wide(win() + "\\demo.exe", tail);
        EXPECT_EQ(report.exit_status, 0u);
        std::vector<RuntimeStart> starts = runtime_starts(1);
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].command_line_w, "\"" + win() + "\\jre\\bin\\javaw.exe\" -jar \"" +
                                                win() + "\\demo.exe\" " + c.child_tail);
    }
}

// The platform's own reader of version information, GetFileVersionInfoW and
// VerQueryValueW, finds what the packer was given.
TEST_F(UnicodeTest, WindowsReadsTheVersionInformationAsGiven) {
    fs::copy_file(windows_program("version_reader"), folder() / "version_reader.exe");
    struct Case {
        const char* what;
        std::vector<std::string> settings;
        std::string expected;  // the reader's line
    };
    const std::vector<Case> cases = {
        {"every key",
         {"version=1.20.300.4000", "product_name=" + kTitle, "company=Example Ltd",
          "copyright=(c) 2026 Example", "description=The demo", "internal_name=demo",
          "original_filename=demo-1.exe"},
         "{\"found\":true,\"signature\":4277077181,\"file_version\":\"1.20.300.4000\","
         "\"product_version\":\"1.20.300.4000\",\"translations\":[\"040904b0\"],\"strings\":{"
         "\"CompanyName\":\"Example Ltd\",\"FileDescription\":\"The demo\","
         "\"FileVersion\":\"1.20.300.4000\",\"InternalName\":\"demo\","
         "\"LegalCopyright\":\"(c) 2026 Example\",\"OriginalFilename\":\"demo-1.exe\","
         "\"ProductName\":\"Caf\\u00c3\\u00a9 \\u00e6\\u0097\\u00a5\\u00e6\\u009c\\u00ac\","
         "\"ProductVersion\":\"1.20.300.4000\"}}"},
        {"a version alone",
         {"version=2.5"},
         "{\"found\":true,\"signature\":4277077181,\"file_version\":\"2.5.0.0\","
         "\"product_version\":\"2.5.0.0\",\"translations\":[\"040904b0\"],\"strings\":{"
         "\"FileVersion\":\"2.5\",\"OriginalFilename\":\"demo.exe\",\"ProductVersion\":\"2.5\"}}"},
        {"no version keys", {}, "{\"found\":false}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pack_launcher(folder() / "demo.exe", c.settings);
        fs::remove(folder() / "version.jsonl");
        Start start;
        start.application = win() + "\\version_reader.exe";
        start.command_line =
            "version_reader.exe \"" + win() + "\\demo.exe\" \"" + win() + "\\version.jsonl\"";
        start.folder = win();
        Report report = run(start);
        EXPECT_EQ(report.exit_status, c.expected == "{\"found\":false}" ? 1u : 0u);
        EXPECT_EQ(read_file(folder() / "version.jsonl"), c.expected + "\n");
    }
}

}  // namespace
}  // namespace rig
