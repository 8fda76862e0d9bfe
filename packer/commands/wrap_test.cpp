// `corvanel wrap` end to end through the binary: what each configuration
// stores (read back with `show --json`), re-packing, and every bad input
// refused with its message, status 2 and no output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "packer/base/test_support.h"
#include "packer/image/launcher_image.h"

namespace packer {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace packer::testing;

// Fixture for the tests here: each one runs the built `corvanel` binary in a fresh scratch folder
// that already holds two jars, an icon file and two splash images. The inputs differ on purpose,
// so a report tells which one was packed: the jars name different main classes, the icon's images
// are 32 and 16 pixels wide in that order, and the bitmap is 5 x 4 while the png is 3 x 2.
class Wrap : public ScratchTest {
   protected:
    // The base's set-up has to run first, since every file below is written through its path().
    void SetUp() override {
        ScratchTest::SetUp();
        write_file(path("app.jar"), make_jar("demo.Main"));
        write_file(path("other.jar"), make_jar("other.Start", false));
        write_file(path("app.ico"),
                   make_ico({make_icon_image(32, 1), make_icon_image(16, 2)}, {32, 16}));
        // Four bytes for each pixel, so 3 x 2 needs a buffer of 24 bytes; all of them hold 200.
        write_file(path("splash.png"), make_png(3, 2, Bytes(3 * 2 * 4, 200)));
        write_file(path("splash.bmp"), make_bmp(5, 4));
    }

    // Runs `show FILE --json` from the scratch folder, so `file` is relative to that folder even
    // when the test ran wrap somewhere else. The status check does not stop the test: if show
    // fails, parse is still called, and its exception on text that is no JSON fails the test as
    // well, after the message with show's own errors.
    json show(const std::string& file) {
        RunResult shown = corvanel({"show", file, "--json"}, dir_);
        EXPECT_EQ(shown.status, 0) << shown.err;
        return json::parse(shown.out);
    }

    // id -> stored bytes in hex
    static std::map<int, std::string> entries_of(const json& report) {
        // Keyed by id, so the order in which show lists the entries does not matter to a
        // comparison. An entry stored with no bytes is present with the value "", which differs
        // from an id that is missing when whole maps are compared.
        std::map<int, std::string> entries;
        for (const json& entry : report["entries"])
            entries[entry["id"].get<int>()] = entry["hex"].get<std::string>();
        return entries;
    }
};

// Gives the bytes as `show --json` prints them, in lower case and with the terminating zero byte
// that stored texts carry. For example "30" becomes "333000": '3' is 0x33, '0' is 0x30, then the
// terminator. Pass nul = false for bytes stored without one.
std::string hex_of(const std::string& text, bool nul = true) {
    std::string out;
    char pair[3];
    for (const char c : text) {
        // The cast matters where char is signed: a byte such as 0xc3 would otherwise widen to a
        // negative int and print as ffffffc3, of which the three-byte buffer keeps "ff".
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(c));
        out += pair;
    }
    return nul ? out + "00" : out;
}

// One configuration and what must come back from the file packed with it. `entries` is the
// complete set of stored entries, not a selection, so an entry nobody asked for fails the case
// just as a missing one does.
struct RoundTrip {
    const char* what;
    const char* toml;  // written to conf/app.toml when not empty
    std::vector<std::string> arguments;
    std::map<int, std::string> entries;  // id -> hex
    // Whether `check` accepts the packed file: status 0 when true, 1 when false. wrap itself must
    // succeed in either case, because raw entries are stored without being judged.
    bool checks_ok;
    // Compared with the whole of the error output, so the default "" demands a run without
    // warnings.
    const char* err = "";  // the warnings wrap prints
};

// The complete warning line for out.exe, including its line end. The runtime warning test expects
// it when the legacy search is chosen with neither setting; the listed search gives no such
// warning.
constexpr const char* kStartsNoRuntime =
    "warning: out.exe: starts no runtime: it has neither runtime_dir nor min_version; set "
    "min_version (\"\" for any version) to use an installed runtime\n";

// Packs each configuration, reads the entries back with show and compares them with the full
// expected map. It also pins the layout of the packed file and the verdict of check.
TEST_F(Wrap, EachConfigurationReadsBackAsStored) {
    // The paths start with ../ because this text is written to conf/app.toml and paths in a
    // configuration count from its own folder. runtime_dir stands in single quotes, a TOML literal
    // string, so its backslashes reach the entry as they are; runtime_options uses the
    // double-quoted form and needs its inner quotes escaped.
    const std::string every_key =
        "message_title = \"Demo \u00e9\u20ac\"\n"
        "runtime_dir = 'jre\\win32\\jre'\n"
        "min_version = \"1.8\"\nmax_version = \"21\"\n"
        "change_dir = true\nprivate_runtime_copy = true\nwait_for_child = true\n"
        "runtime_options = \"-Xmx64m -Dx=\\\"a b\\\"\"\napp_arguments = \"--flag value\"\n"
        "splash_timeout = 30\nsplash_timeout_error = true\nsplash_window_text = \"Demo window\"\n"
        "download_url = \"https://example.test/java\"\n"
        "jar = \"../app.jar\"\nout = \"../out.exe\"\nicon = \"../app.ico\"\nsplash = "
        "\"../splash.bmp\"\n";
    const RoundTrip cases[] = {
        {"nothing but the jar",
         "",
         {"--jar", "app.jar", "--out", "out.exe"},
         {{114, hex_of("java_home,registry,path")}, {116, hex_of("true")}},
         true},
        {"every key from the file",
         every_key.c_str(),
         {"conf/app.toml"},
         {{101, hex_of("jre\\win32\\jre")},
          {102, hex_of("1.8")},
          {103, hex_of("21")},
          {104, hex_of("true")},
          {105, hex_of("Demo window")},
          {107, hex_of("30")},
          {108, hex_of("true")},
          {109, hex_of("true")},
          {110, hex_of("true")},
          {111, hex_of("Demo \xc3\xa9\xe2\x82\xac")},
          {112, hex_of("true")},
          {113, hex_of("https://example.test/java")},
          {114, hex_of("java_home,registry,path")},
          {116, hex_of("true")},
          {201, hex_of("-Xmx64m -Dx=\"a b\"")},
          {202, hex_of("--flag value")}},
         true},
        {"without a manifest texts are stored in Windows-1252",
         "message_title = \"Demo \u00e9\u20ac\"\nmanifest = false\nmin_version = \"\"\n",
         {"conf/app.toml", "--jar", "app.jar", "--out", "out.exe"},
         {{102, "00"}, {111, hex_of("Demo \xe9\x80")}, {114, hex_of("java_home,registry,path")}, {116, hex_of("true")}},
         true},
        {"--set over the file, false leaves a flag out",
         "message_title = \"A\"\nchange_dir = true\nmin_version = \"1.6\"\n",
         {"--jar", "app.jar", "--out", "out.exe", "--set", "message_title=B", "--set",
          "change_dir=false", "--set", "max_version=", "--set", "expand_variables=false",
          "conf/app.toml"},
         {{102, hex_of("1.6")},
          {103, "00"},
          {111, hex_of("B")},
          {114, hex_of("java_home,registry,path")}},
         true},
        {"raw entries replace named ones, unchecked",
         "message_title = \"A\"\n",
         {"conf/app.toml", "--jar", "app.jar", "--out", "out.exe", "--entry", "111=raw \xe4",
          "--entry-hex", "150=0102", "--entry-hex", "109=", "--entry", "107=0"},
         {{107, "3000"},
          {109, ""},
          {111, "72617720e400"},
          {114, hex_of("java_home,registry,path")},
          {116, hex_of("true")},
          {150, "0102"}},
         false},
        {"a single instance is named after the output by default",
         "",
         {"--jar", "app.jar", "--out", "out.exe", "--set", "single_instance=session"},
         {{114, hex_of("java_home,registry,path")},
          {116, hex_of("true")},
          {122, hex_of("session")},
          {123, hex_of("out")}},
         true},
        {"and after the installer's upgrade code when the file gives one",
         "single_instance = \"global\"\nsingle_instance_timeout = 4\n"
         "[msi]\nupgrade_code = \"{6f1c2a9e-4b7d-4c1e-9a3b-0d2e5f718293}\"\n",
         {"conf/app.toml", "--jar", "app.jar", "--out", "out.exe"},
         {{114, hex_of("java_home,registry,path")},
          {116, hex_of("true")},
          {122, hex_of("global")},
          {123, hex_of("out-6F1C2A9E-4B7D-4C1E-9A3B-0D2E5F718293")},
          {124, hex_of("4")}},
         true},
        {"a name given is kept",
         "single_instance = \"session\"\nsingle_instance_name = \"Example.Viewer \u00e9\"\n",
         {"conf/app.toml", "--jar", "app.jar", "--out", "out.exe"},
         {{114, hex_of("java_home,registry,path")},
          {116, hex_of("true")},
          {122, hex_of("session")},
          {123, hex_of("Example.Viewer \xc3\xa9")}},
         true},
        {"icon and png splash",
         "",
         {"--jar", "app.jar", "--out", "out.exe", "--icon", "app.ico", "--splash", "splash.png",
          "--set", "splash_timeout=5"},
         {{104, hex_of("true")}, {107, hex_of("5")}, {114, hex_of("java_home,registry,path")}, {116, hex_of("true")}},
         true},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the previous case's output, so what is read back below was written by this
        // run.
        std::filesystem::remove(path("out.exe"));
        // Tests for a text that is not empty. A conf/app.toml from an earlier case stays on disk,
        // which does no harm because a case without a text does not name the file in its
        // arguments.
        if (*c.toml) {
            std::filesystem::create_directories(path("conf"));
            write_text(path("conf/app.toml"), c.toml);
        }
        std::vector<std::string> arguments = {"wrap"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        RunResult wrapped = corvanel(arguments, dir_);
        // A fatal check: without a packed file the comparisons below would mean nothing, so the
        // test ends here and the remaining cases are not run.
        ASSERT_EQ(wrapped.status, 0) << wrapped.err;
        EXPECT_EQ(wrapped.err, c.err);
        const json report = show("out.exe");
        EXPECT_EQ(entries_of(report), c.entries);
        // The jar begins exactly where the image ends, has its original size, and nothing follows
        // it: the file's size is the sum of the two. Padding between them or a trailer after the
        // jar would break one of these three comparisons.
        EXPECT_EQ(report["archive"]["offset"], report["image_size"]);
        EXPECT_EQ(report["archive"]["size"], read_file(path("app.jar")).size());
        EXPECT_EQ(report["file_size"].get<std::uint64_t>(),
                  report["image_size"].get<std::uint64_t>() + read_file(path("app.jar")).size());
        EXPECT_EQ(report["archive"]["main_class"], "demo.Main");
        EXPECT_EQ(corvanel({"check", "out.exe"}, dir_).status, c.checks_ok ? 0 : 1);
    }
}

// A class file's first bytes: the magic, the minor and the major version.
std::string class_file(std::uint16_t major) {
    // The literal holds just the magic, because a zero byte inside it would end the string when it
    // is converted; the minor version's two zeros are therefore added by count. The major version
    // goes high byte first, as the class file format wants: 55 becomes 00 37. The hundred zeros
    // after it are filler and no real class content.
    std::string bytes = "\xCA\xFE\xBA\xBE";
    bytes += std::string(2, '\0');
    bytes += static_cast<char>(major >> 8);
    bytes += static_cast<char>(major & 0xFF);
    return bytes + std::string(100, '\0');
}

// A jar whose main class demo.Main has the given class file version. A second version other than 0
// adds another demo.Main under META-INF/versions/17, placed ahead of the base entry, so code that
// takes the first Main.class it meets reads the wrong one.
Bytes jar_with_class(std::uint16_t base_major, std::uint16_t versioned_major = 0) {
    std::vector<ZipEntry> entries = {
        {"META-INF/MANIFEST.MF",
         "Manifest-Version: 1.0\r\nMain-Class: demo.Main\r\nMulti-Release: true\r\n\r\n", true}};
    // Newer runtimes take the versioned entry; the base one is every runtime's.
    if (versioned_major)
        entries.push_back(
            {"META-INF/versions/17/demo/Main.class", class_file(versioned_major), true});
    // The entry's last field follows the parity of the version: true for 52, false for 55 and 61.
    // The tests thus read the main class through both settings of it.
    entries.push_back({"demo/Main.class", class_file(base_major), base_major % 2 == 0});
    return make_zip(entries);
}

// When no min_version is given, wrap reads the class file version of the main class and stores the
// matching Java version as the lower bound, with a note on its standard output. Class file
// versions run 44 ahead of Java's: 52 is Java 8, written 1.8, 55 is Java 11 and 61 is Java 17.
TEST_F(Wrap, RuntimeSearchSettingsAndTheLowerBoundFromTheMainClass) {
    struct Case {
        const char* what;
        Bytes jar;
        std::vector<std::string> settings;
        std::map<int, std::string> entries;  // 102, 103, 114 and 115 as stored; "" for none
        std::string said;                    // in the output, empty for nothing
    };
    const std::string all = hex_of("java_home,registry,path");
    // The second jar carries version 61 for newer runtimes and 52 as its base, and the bound comes
    // from the base, 1.8 and not 17. In the third, a given min_version=11 stays although the class
    // needs Java 17, and no note is printed. The legacy search gets no derived bound and stores no
    // entry 114. make_jar's main class has no class file header to read, so the last case leaves
    // 102 out without failing.
    const Case cases[] = {
        {"Java 11 classes give min_version 11",
         jar_with_class(55),
         {},
         {{102, hex_of("11")}, {103, ""}, {114, all}, {115, ""}},
         "min_version = \"11\": the class file of demo.Main (version 55) needs Java 11\n"},
        {"Java 8 classes give 1.8, the base entry of a multi-release archive",
         jar_with_class(52, 61),
         {"runtime_bits=64"},
         {{102, hex_of("1.8")}, {103, ""}, {114, all}, {115, hex_of("64")}},
         "min_version = \"1.8\": the class file of demo.Main (version 52) needs Java 1.8\n"},
        {"a given min_version stays",
         jar_with_class(61),
         {"min_version=11", "max_version=21", "runtime_search=registry,path", "runtime_bits=32"},
         {{102, hex_of("11")},
          {103, hex_of("21")},
          {114, hex_of("registry,path")},
          {115, hex_of("32")}},
         ""},
        {"legacy stores no search and no bound",
         jar_with_class(61),
         {"runtime_search=legacy"},
         {{102, ""}, {103, ""}, {114, ""}, {115, ""}},
         ""},
        {"a class that is no class file gives no bound",
         make_jar("demo.Main"),
         {},
         {{102, ""}, {103, ""}, {114, all}, {115, ""}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(path("classes.jar"), c.jar);
        std::vector<std::string> arguments = {"wrap", "--jar", "classes.jar", "--out", "out.exe"};
        for (const std::string& setting : c.settings) {
            arguments.push_back("--set");
            arguments.push_back(setting);
        }
        RunResult wrapped = corvanel(arguments, dir_);
        ASSERT_EQ(wrapped.status, 0) << wrapped.err;
        // Compares the whole standard output, so where a case expects "" wrap must print no note
        // at all.
        EXPECT_EQ(wrapped.out, c.said);
        const std::map<int, std::string> stored = entries_of(show("out.exe"));
        // Looks at the listed ids alone and leaves others, such as the default 116, unchecked. An
        // id that is not stored reads as "", and the count() before at() is what keeps at() from
        // throwing for it.
        for (const auto& [id, hex] : c.entries) {
            EXPECT_EQ(stored.count(id) ? stored.at(id) : "", hex) << "entry " << id;
        }
    }
    // show says where the bound came from.
    write_file(path("classes.jar"), jar_with_class(55));
    // Packs once more because the loop left an out.exe from its last case, which has no derived
    // bound. The text report gives the need as a Java version, 11, while the JSON report below
    // gives the raw class file version, 55.
    ASSERT_EQ(corvanel({"wrap", "--jar", "classes.jar", "--out", "out.exe"}, dir_).status, 0);
    RunResult text = corvanel({"show", "out.exe"}, dir_);
    EXPECT_THAT(text.out, HasSubstr("runtime search: java_home,registry,path; the Main-Class "
                                    "needs Java 11, the min_version set from it\n"));
    EXPECT_THAT(text.out, HasSubstr("CFG_RUNTIME_SEARCH"));
    EXPECT_EQ(show("out.exe")["archive"]["main_class_version"], 55);
}

// The restart settings as stored, and what check says of a file that holds
// a restart status but would not wait for the application.
TEST_F(Wrap, RestartSettingsAreStoredAndCheckedAgainstTheWait) {
    // `arguments` is appended to a plain wrap of app.jar; each case is then judged by the stored
    // entries and by the exact output of check.
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::map<int, std::string> entries;  // 112, 126 and 127 as stored; "" for none
        std::string check;                   // check's one problem; "" for none
    };
    const std::string wait = hex_of("true");
    // The expected complaint for a restart status without the wait. wrap refuses the same pair
    // when it comes through --set, so the case using it goes through --entry, which wrap stores
    // unjudged.
    const std::string no_wait =
        "out.exe: restart_exit_code (126) is set, but wait_for_child (112) is off: the launcher "
        "ends before the application and never starts it again\n";
    // 255 and 100 are the highest values accepted, and 2 and 0 the lowest; their neighbours 1, 256
    // and 101 are refused in the bad input test. The console launcher needs no entry 112: it
    // passes check without one. The last two cases store raw entries, so wrap succeeds and check
    // is the one to object.
    const Case cases[] = {
        {"the GUI launcher with the wait",
         {"--set", "wait_for_child=true", "--set", "restart_exit_code=75", "--set",
          "restart_limit=0"},
         {{112, wait}, {126, hex_of("75")}, {127, hex_of("0")}},
         ""},
        {"the ends of the ranges",
         {"--set", "wait_for_child=true", "--set", "restart_exit_code=255", "--set",
          "restart_limit=100"},
         {{112, wait}, {126, hex_of("255")}, {127, hex_of("100")}},
         ""},
        {"the console launcher always waits",
         {"--console", "--set", "restart_exit_code=2"},
         {{112, ""}, {126, hex_of("2")}, {127, ""}},
         ""},
        {"a raw entry without the wait",
         {"--entry", "126=75"},
         {{112, ""}, {126, hex_of("75")}, {127, ""}},
         no_wait},
        {"a raw status out of range",
         {"--set", "wait_for_child=true", "--entry", "126=1"},
         {{112, wait}, {126, hex_of("1")}, {127, ""}},
         "out.exe: entry 126 (CFG_RESTART_EXIT_CODE) reads as 1; the launcher accepts 2 to 255 "
         "and otherwise restarts on no status\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = {"wrap", "--jar", "app.jar", "--out", "out.exe"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        RunResult wrapped = corvanel(arguments, dir_);
        ASSERT_EQ(wrapped.status, 0) << wrapped.err;
        const std::map<int, std::string> stored = entries_of(show("out.exe"));
        for (const auto& [id, hex] : c.entries)
            EXPECT_EQ(stored.count(id) ? stored.at(id) : "", hex) << "entry " << id;
        // check reports "out.exe: ok" on standard output and its problems on standard error. The
        // comparison takes the full text of the stream in question, so a second problem would fail
        // the case too.
        RunResult checked = corvanel({"check", "out.exe"}, dir_);
        EXPECT_EQ(checked.status, c.check.empty() ? 0 : 1);
        EXPECT_EQ(c.check.empty() ? checked.out : checked.err,
                  c.check.empty() ? "out.exe: ok\n" : c.check);
    }
}

// Options and arguments that fit the command line together are packed; a
// file whose raw entries do not is one check fails.
TEST_F(Wrap, CheckNamesOptionsAndArgumentsThatCannotShareTheCommandLine) {
    // The lengths sit on the two sides of the limit. 16000 and 16752 characters make 32752, and
    // the shortest possible rest of the command line adds 14, which gives 32766, the most that
    // fits. One more character, as in the raw pair below, gives the 32767 the message speaks of.
    const std::string options(16000, 'o');
    RunResult fits = corvanel({"wrap", "--jar", "app.jar", "--out", "out.exe", "--set",
                               "runtime_options=" + options, "--set",
                               "app_arguments=" + std::string(16752, 'a')},
                              dir_);
    ASSERT_EQ(fits.status, 0) << fits.err;
    EXPECT_EQ(corvanel({"check", "out.exe"}, dir_).status, 0);
    // Raw entries 201 and 202 hold the same kind of text as the two settings above but skip wrap's
    // length check, so the file is written and the problem is left for check to find. The bad
    // input test shows the same lengths refused when they come through --set.
    RunResult raw = corvanel({"wrap", "--jar", "app.jar", "--out", "out.exe", "--entry",
                              "201=" + options, "--entry", "202=" + std::string(16753, 'a')},
                             dir_);
    ASSERT_EQ(raw.status, 0) << raw.err;
    RunResult checked = corvanel({"check", "out.exe"}, dir_);
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(checked.err,
              "out.exe: runtime_options and app_arguments: the runtime's command line would take "
              "at least 32767 UTF-16 units with them (the runtime's path and the launcher's, its "
              "quotes, blanks and -jar at their shortest, and every variable replaced by the "
              "shortest value); at most 32766 fit\n");
}

TEST_F(Wrap, RuntimeSearchSettingsThatCannotWorkAreRefused) {
    // Version 61 means the main class needs Java 17, which the case with max_version=11 alone
    // depends on: there the lower bound comes from the jar and not from a setting.
    write_file(path("classes.jar"), jar_with_class(61));
    struct Case {
        std::vector<std::string> settings;
        std::string message;
    };
    // Source names are taken literally: the blank after a comma belongs to the name, so " path" is
    // unknown, and so is "Registry" with its capital. Versions are compared as numbers here, so 17
    // above 11 leaves an empty window and is refused before anything is written.
    const Case cases[] = {
        {{"runtime_search=java_home,java_home"}, "names \"java_home\" twice"},
        {{"runtime_search="}, "names no source"},
        {{"runtime_search=registry, path"}, "\" path\" is no source"},
        {{"runtime_search=Registry"}, "\"Registry\" is no source"},
        {{"runtime_bits=48"}, "runtime_bits: must be 32 or 64"},
        {{"min_version=17", "max_version=11"},
         "min_version \"17\" is above max_version \"11\": no runtime could be taken"},
        {{"min_version=seventeen"}, "min_version \"seventeen\" is not a version"},
        {{"max_version=22-ea"}, "max_version \"22-ea\" is a pre-release"},
        // The class file needs Java 17: a window below it starts nothing.
        {{"max_version=11"},
         "classes.jar: its Main-Class demo.Main needs Java 17, so min_version \"17\" is above "
         "max_version \"11\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> arguments = {"wrap", "--jar", "classes.jar", "--out", "out.exe"};
        for (const std::string& setting : c.settings) {
            arguments.push_back("--set");
            arguments.push_back(setting);
        }
        // An out.exe left by an earlier run would make the check for a missing output below fail
        // for the wrong reason.
        std::filesystem::remove(path("out.exe"));
        RunResult wrapped = corvanel(arguments, dir_);
        EXPECT_EQ(wrapped.status, 2);
        EXPECT_THAT(wrapped.err, HasSubstr(c.message));
        EXPECT_FALSE(std::filesystem::exists(path("out.exe")));
    }
    // The search of old compares names byte by byte: "1.10" orders before
    // "1.9" there, while as numbers 10 is above 9.
    RunResult legacy = corvanel(
        {"wrap", "--jar", "classes.jar", "--out", "out.exe", "--set", "runtime_search=legacy",
         "--set", "min_version=1.10", "--set", "max_version=1.9"},
        dir_);
    // The same jar needs Java 17, yet the legacy search accepts an upper bound of 1.9: no bound is
    // derived from the class file there, so nothing contradicts it.
    EXPECT_EQ(legacy.status, 0) << legacy.err;
}

// Packs an icon, a bitmap splash and one raw flag with a value that does not count as on, then
// reads all of it back through both forms of show and through check. The timeout of 900 is the
// highest one accepted.
TEST_F(Wrap, IconsSplashAndWarningsInTheReport) {
    ASSERT_EQ(corvanel({"wrap", "--jar", "app.jar", "--out", "out.exe", "--icon", "app.ico",
                        "--splash", "splash.bmp", "--set", "splash_timeout=900", "--entry",
                        "109=yes", "--set", "message_title=Caf\u00e9"},
                       dir_)
                  .status,
              0);
    const json report = show("out.exe");
    // Stops the test when an icon is missing, before the lines below index the array.
    ASSERT_EQ(report["icons"].size(), 2u);
    EXPECT_EQ(report["icons"][0]["width"], 32);
    EXPECT_EQ(report["icons"][1]["height"], 16);
    ASSERT_EQ(report["icon_groups"].size(), 1u);
    EXPECT_EQ(report["icon_groups"][0]["id"], 1);
    // Icons get ids from 1 in the order of the .ico file, so the group's second member, the 16
    // pixel image, refers to icon 2. The group itself has id 1.
    EXPECT_EQ(report["icon_groups"][0]["members"][1]["icon_id"], 2);
    EXPECT_EQ(report["splash"]["width"], 5);
    EXPECT_EQ(report["splash"]["height"], 4);
    EXPECT_EQ(report["splash"]["bit_count"], 24);
    // Entry 109 must carry the warning and every other entry must have none. The order of entries
    // is left open, hence the search by id.
    for (const json& entry : report["entries"]) {
        if (entry["id"] == 109) {
            EXPECT_EQ(entry["warnings"][0],
                      "holds \"yes\", which reads as off; only \"true\" is on");
        } else {
            EXPECT_THAT(entry["warnings"], IsEmpty());
        }
        if (entry["id"] == 111) {
            EXPECT_EQ(entry["value"], "Caf\u00e9");
            EXPECT_EQ(entry["name"], "CFG_MESSAGE_TITLE");
        }
    }
    RunResult checked = corvanel({"check", "out.exe"}, dir_);
    EXPECT_EQ(checked.status, 1);
    // The full error output is compared: the odd flag is the one problem, so the icon, the splash
    // and the accented title pass check.
    EXPECT_EQ(checked.err,
              "out.exe: entry 109 (CFG_CHANGE_DIR) holds \"yes\", which reads as off; only "
              "\"true\" is on\n");
    RunResult text = corvanel({"show", "out.exe"}, dir_);
    EXPECT_THAT(text.out, HasSubstr("splash: 5 x 4, 24 bits per pixel"));
    EXPECT_THAT(text.out, HasSubstr("Main-Class demo.Main"));
}

// A packed launcher file can serve as the stub for another pack. The result must not depend on
// what the stub held before: its entries, icons, splash and jar are all replaced and not merged.
TEST_F(Wrap, RepackingReplacesEverySettingAndTheArchive) {
    ASSERT_EQ(
        corvanel({"wrap", "--jar", "app.jar", "--out", "first.exe", "--icon", "app.ico", "--splash",
                  "splash.png", "--set", "splash_timeout=5", "--set", "message_title=first"},
                 dir_)
            .status,
        0);
    // Uses first.exe as the stub but gives neither icon nor splash, so anything left over from the
    // first pack would show up in second.exe.
    RunResult again =
        corvanel({"wrap", "--stub", "first.exe", "--jar", "other.jar", "--out", "second.exe",
                  "--set", "message_title=second", "--set", "change_dir=true"},
                 dir_);
    ASSERT_EQ(again.status, 0) << again.err;
    ASSERT_EQ(corvanel({"wrap", "--jar", "other.jar", "--out", "direct.exe", "--set",
                        "message_title=second", "--set", "change_dir=true"},
                       dir_)
                  .status,
              0);
    // The strongest form of the claim: packing over a used launcher gives the same bytes as
    // packing the same settings over the built-in image. The comparisons after it say which part
    // is wrong when this one fails.
    EXPECT_EQ(read_file(path("second.exe")), read_file(path("direct.exe")));
    const json report = show("second.exe");
    // The parentheses around the map are needed, since the preprocessor would take the commas
    // within its braces as separators of macro arguments. Entries 104 and 107, which came with the
    // first splash, must be gone.
    EXPECT_EQ(entries_of(report),
              (std::map<int, std::string>{{109, hex_of("true")},
                                          {111, hex_of("second")},
                                          {114, hex_of("java_home,registry,path")}, {116, hex_of("true")}}));
    EXPECT_THAT(report["icons"], IsEmpty());
    EXPECT_TRUE(report["splash"].is_null());
    EXPECT_EQ(report["archive"]["main_class"], "other.Start");
    EXPECT_EQ(corvanel({"check", "second.exe"}, dir_).status, 0);
}

// Arguments that follow `wrap`, and a part of the message expected for them. The message is
// searched for within the error output, so a case may give its beginning alone.
struct BadInput {
    std::vector<std::string> arguments;
    const char* message;
};

// Runs each refused command in a folder that already holds an older out.exe, and demands the same
// of all of them: status 2, one line of message, and every file listed before still there with no
// new one beside it.
TEST_F(Wrap, BadInputIsRefusedWithStatus2AndNoOutput) {
    write_file(path("nomanifest.jar"), make_zip({{"a.txt", "x"}}));
    // The icon directory names two images but the second has no bytes, which gives the message
    // about image 2; images are counted from 1.
    write_file(path("bad.ico"), make_ico({make_icon_image(16, 1), Bytes{}}, {16, 16}));
    write_text(path("stub.exe"), "not a program");
    write_text(path("typo.toml"), "titel = \"x\"\n");
    write_text(path("syntax.toml"), "message_title = \"x\nchange_dir = true\n");
    write_text(path("type.toml"), "change_dir = \"maybe\"\n");
    write_text(path("console.toml"), "console = \"maybe\"\n");
    write_text(path("both_dirs.toml"), "working_dir = \"keep\"\nchange_dir = false\n");
    write_text(path("manifest_true.toml"), "manifest = true\n");
    write_text(path("not.manifest"), "this is no XML");
    // Well-formed XML with the right element name but without the namespace, so it gets past the
    // syntax check and fails on the root. The next file has the namespace and is accepted as a
    // manifest, but it does not ask for UTF-8, so a title outside windows-1252 is refused with it.
    write_text(path("root.manifest"), "<assembly manifestVersion=\"1.0\"/>");
    write_text(path("legacy.manifest"),
               "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\"/>");
    // 42 characters of three bytes in UTF-8, and two more bytes.
    std::string wide_title;
    // Each of these characters takes three bytes, so the title has 44 characters but 42 * 3 + 2 =
    // 128 bytes, one more than fits. A limit that counted characters would let it pass.
    for (int i = 0; i < 42; ++i) wide_title += "\u65e5";
    wide_title += "ab";
    const std::vector<std::string> base = {"--jar", "app.jar", "--out", "out.exe"};
    // Puts a case's own arguments after a jar and an output that are both valid, so the refusal
    // can come from the added part alone.
    const auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> all = base;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // The start of a message names the source of the problem: the file, `--set`, or the option as
    // typed. Range cases stand one step outside the limit, such as 128 bytes, 1024 units, version
    // part 65536, exit code 1 or 256. The exit code range cases also set wait_for_child=true,
    // since the missing wait is a refusal of its own. Where two rules could apply, the message
    // shows which wins: with both splash and splash_200 on the console launcher, it is splash.png
    // that is named.
    const BadInput cases[] = {
        {{"--jar", "missing.jar", "--out", "out.exe"},
         "missing.jar: cannot open: no such file or directory"},
        {{"--jar", "nomanifest.jar", "--out", "out.exe"},
         "nomanifest.jar: has no META-INF/MANIFEST.MF"},
        {{"--out", "out.exe"}, "wrap: no jar given: use --jar FILE or jar = \"...\" in the config"},
        {with({"typo.toml"}), "typo.toml: unknown key \"titel\""},
        {with({"syntax.toml"}), "syntax.toml:1:"},
        {with({"type.toml"}), "type.toml: change_dir: must be true or false"},
        {with({"--set", "options_file=home"}),
         "--set: options_file: must be \"beside\" or \"user\""},
        {with({"--set", "options_file=Beside"}),
         "--set: options_file: must be \"beside\" or \"user\""},
        {with({"both_dirs.toml"}),
         "both_dirs.toml: working_dir and change_dir: give one of them (change_dir = true is "
         "working_dir = \"launcher\")"},
        {with({"--set", "working_dir=launcher", "--set", "change_dir=true"}),
         "--set: working_dir and change_dir: give one of them (change_dir = true is "
         "working_dir = \"launcher\")"},
        {with({"missing.toml"}), "missing.toml: cannot open: no such file or directory"},
        {with({"--set", "message_title"}), "--set message_title: expected KEY=VALUE"},
        {with({"--set", "title=x"}), "--set title=x: unknown key \"title\""},
        {with({"--set", "icon="}), "--set icon=: must name a file"},
        {with({"--set", "message_title=" + std::string(128, 'x')}),
         "--set: message_title: is 128 bytes long in UTF-8; at most 127 fit"},
        {with({"--set", "message_title=" + wide_title}),
         "--set: message_title: is 128 bytes long in UTF-8; at most 127 fit"},
        {with({"--set", "message_title=\xff"}),
         "--set: message_title: is not valid utf-8 (at byte 0)"},
        {with({"--set", "manifest=false", "--set", "message_title=\u4e2d"}),
         "--set: message_title: character U+4E2D '\u4e2d' cannot be stored in windows-1252"},
        {with({"--set", "manifest=false", "--set", "message_title=" + std::string(128, 'x')}),
         "--set: message_title: is 128 characters long; at most 127 fit"},
        {with({"--manifest", "legacy.manifest", "--set", "message_title=\u4e2d"}),
         "cannot be stored in windows-1252"},
        {with({"--manifest", "not.manifest"}),
         "not.manifest: is not well-formed XML: line 1: syntax error"},
        {with({"--manifest", "root.manifest"}),
         "root.manifest: is not a manifest: its root must be <assembly "
         "xmlns=\"urn:schemas-microsoft-com:asm.v1\">"},
        {with({"--manifest", "missing.manifest"}),
         "missing.manifest: cannot open: no such file or directory"},
        {with({"manifest_true.toml"}),
         "manifest_true.toml: manifest: must be a file name or false"},
        {with({"--set", "dpi_aware=yes"}), "--set: dpi_aware: must be true or false"},
        {with({"--set", "dpi_aware=true", "--set", "manifest=false"}),
         "dpi_aware: only the built-in manifest takes it; manifest = false writes none"},
        {with({"--set", "dpi_aware=true", "--manifest", "legacy.manifest"}),
         "dpi_aware: only the built-in manifest takes it; declare the DPI awareness in "
         "legacy.manifest"},
        {with({"--set", "version=1.2.3.4.5"}),
         "--set: version: \"1.2.3.4.5\" must be 1 to 4 numbers from 0 to 65535, such as 1.2.3"},
        {with({"--set", "version=1.65536"}), "version: \"1.65536\" must be 1 to 4 numbers"},
        {with({"--set", "version=1..2"}), "version: \"1..2\" must be"},
        {with({"--set", "version=1.2."}), "version: \"1.2.\" must be"},
        {with({"--set", "version=v1"}), "version: \"v1\" must be"},
        {with({"--set", "version="}), "version: \"\" must be"},
        {with({"--set", "version=70000"}), "version: \"70000\" must be"},
        {with({"--set", "product_name=" + std::string(1024, 'p')}),
         "--set: product_name: is 1024 UTF-16 units long; at most 1023 fit"},
        {with({"--set", "company=\xc3"}), "--set: company: is not valid utf-8 (at byte 0)"},
        {with({"--set", "splash_timeout=0"}),
         "--set: splash_timeout: must be a whole number of seconds from 1 to 900"},
        {with({"--set", "wait_for_child=true", "--set", "restart_exit_code=1"}),
         "--set: restart_exit_code: must be a whole number from 2 to 255 (0 is success, 1 the "
         "runtime's own failure)"},
        {with({"--set", "wait_for_child=true", "--set", "restart_exit_code=0"}),
         "--set: restart_exit_code: must be a whole number from 2 to 255"},
        {with({"--set", "wait_for_child=true", "--set", "restart_exit_code=256"}),
         "--set: restart_exit_code: must be a whole number from 2 to 255"},
        {with({"--set", "wait_for_child=true", "--set", "restart_exit_code=-5"}),
         "--set: restart_exit_code: must be a whole number from 2 to 255"},
        {with({"--set", "restart_exit_code=75"}),
         "--set: restart_exit_code: needs wait_for_child = true (a launcher that does not wait "
         "is not there to start the application again)"},
        {with({"--set", "restart_exit_code=75", "--set", "wait_for_child=false"}),
         "--set: restart_exit_code: needs wait_for_child = true"},
        {with({"--set", "wait_for_child=true", "--set", "restart_limit=3"}),
         "--set: restart_limit: needs restart_exit_code"},
        {with({"--set", "wait_for_child=true", "--set", "restart_exit_code=75", "--set",
               "restart_limit=101"}),
         "--set: restart_limit: must be a whole number from 0 to 100"},
        {with({"--set", "runtime_options=" + std::string(16000, 'o'), "--set",
               "app_arguments=" + std::string(16753, 'a')}),
         "runtime_options and app_arguments: the runtime's command line would take at least "
         "32767 UTF-16 units with them"},
        {with({"--set", "download_url=file:///etc/passwd"}),
         "--set: download_url: must be an http:// or https:// address"},
        {with({"--splash", "splash.png"}),
         "splash.png: a splash needs splash_timeout (1 to 900 seconds) as well"},
        {with({"--icon", "bad.ico"}), "bad.ico: image 2 is 0 bytes long"},
        {with({"--splash", "app.jar", "--set", "splash_timeout=3"}),
         "app.jar: is neither a .bmp nor a .png image"},
        {with({"--stub", "stub.exe"}), "stub.exe: is not a windows program (no MZ header)"},
        {with({"--entry", "0=x"}),
         "--entry 0=x: the id must be a number from 1 to 65535 before '='"},
        {with({"--entry", "65536=x"}), "--entry 65536=x: the id must be a number from 1 to 65535"},
        {with({"--entry", "x"}), "--entry x: the id must be a number"},
        {with({"--entry-hex", "150=123"}), "--entry-hex 150: 123 has an odd number of hex digits"},
        {with({"--entry-hex", "150=zz"}), "--entry-hex 150: \"zz\" is not a hex byte"},
        {with({"--entry", "150=a", "--entry-hex", "150=00"}),
         "--entry-hex 150=00: entry 150 is already given by --entry 150=a"},
        {{"--jar", "app.jar", "--out", "app.jar"},
         "app.jar: is also an input (--jar); write the output to another file"},
        {{"--jar", "app.jar", "--out", "conf"}, "conf: is a folder"},
        {{"--jar", "app.jar", "--out", "app.jar/out.exe"},
         "app.jar/out.exe: cannot create its folder"},
        {with({"--set", "runtime_search=legacy", "--set", "min_version=17", "--set",
               "max_version=11"}),
         "min_version 17 orders after max_version 11: the installed-runtime search compares names "
         "character by character"},
        {with({"--set", "runtime_search=legacy", "--set", "min_version=abc"}),
         "min_version: \"abc\" is not a version name such as 1.8, 1.6.0_10 or 17.0.2"},
        {with({"--set", "runtime_search=legacy", "--set", "min_version=1.8", "--set",
               "max_version=1.8.0-ea"}),
         "max_version: \"1.8.0-ea\" is not a version name"},
        {with({"--splash", "app.ico"}), "app.ico: is neither a .bmp nor a .png image"},
        {with({"console.toml"}), "console.toml: console: must be true or false"},
        {with({"--set", "console=yes"}), "--set: console: must be true or false"},
        {with({"--console", "--splash", "splash.png", "--set", "splash_timeout=3"}),
         "splash.png: the console launcher shows no splash; leave out splash or console"},
        {with({"--set", "console=true", "--splash", "splash.png", "--set", "splash_timeout=3"}),
         "splash.png: the console launcher shows no splash"},
        {with({"--console", "--splash", "splash.png", "--splash-200", "splash.bmp", "--set",
               "splash_timeout=3"}),
         "splash.png: the console launcher shows no splash; leave out splash or console"},
        {with({"--console", "--splash-150", "splash.bmp"}),
         "splash.bmp: the console launcher shows no splash; leave out splash_150 or console"},
        {with({"--splash-200", "splash.png"}),
         "splash.png: an image for another scale needs the splash at 100 % (splash) as well"},
        {with({"--splash", "splash.bmp", "--splash-150", "app.jar", "--set", "splash_timeout=3"}),
         "app.jar: is neither a .bmp nor a .png image"},
        {with({"--console", "--stub", "stub.exe"}),
         "stub.exe: console chooses the built-in console launcher; leave out stub or console"},
        {with({"--set", "service=true"}),
         "--set: service: the service host is in the console launcher; set console = true as "
         "well (or pass --console)"},
        {with({"--set", "service=true", "--splash", "splash.png", "--set", "splash_timeout=3"}),
         "splash.png: a service shows no splash; leave out splash or service"},
        {with({"--console", "--set", "service=true", "--splash-150", "splash.bmp"}),
         "splash.bmp: the console launcher shows no splash; leave out splash_150 or console"},
        {with({"--console", "--set", "stop_timeout=5"}),
         "--set: stop_timeout: is a service's setting; set service = true as well, or leave it "
         "out"},
        {with({"--console", "--set", "service=false", "--set", "service_name=x"}),
         "--set: service_name: is a service's setting"},
        {with({"--console", "--set", "service=true", "--set", "service_start=manual"}),
         "--set: service_start: must be \"auto\" or \"demand\""},
        {{"--jar", "app.jar", "--out", "my/app\\x.exe", "--console", "--set", "service=true"},
         "my/app\\x.exe: service_name: the default, the output's name \"app\\x\", holds \"\\\" "
         "that a service name may not"},
        {{"--jar", "app.jar", "--out", "\xc3\xa9t\xc3\xa9.exe", "--console", "--set", "service=true"},
         "service_name: the default, the output's name \"\xc3\xa9t\xc3\xa9\", holds a character"},
        {{"--bogus"},
         "corvanel: the following argument was not expected: --bogus (see corvanel --help)"},
    };
    // The case with `--out conf` needs a folder of that name to run into.
    std::filesystem::create_directories(path("conf"));
    // Stands in the place of the output, so a command that opened or emptied it before finding its
    // error would be caught.
    write_text(path("out.exe"), "an older file");
    // Taken after the last input is written; a file created later by the test itself would look
    // like one that wrap left behind.
    const std::vector<std::string> before = files();
    const Bytes jar = read_file(path("app.jar"));
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> arguments = {"wrap"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        RunResult result = corvanel(arguments, dir_);
        EXPECT_EQ(result.status, 2);
        EXPECT_THAT(result.err, HasSubstr(c.message));
        // One line end in all: the message is a single line, and no second complaint or usage text
        // follows it.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(files(), before);  // no new file, no temporary left behind
        EXPECT_EQ(read_file(path("out.exe")), bytes_of("an older file"));
        // Guards the case that gives app.jar as both input and output, and the later cases, which
        // still need the jar intact.
        EXPECT_EQ(read_file(path("app.jar")), jar);
    }
}

// The README's example that sets every key is a configuration wrap takes
// as written, and the file it packs passes check: keys that cannot stand
// together are shown commented out.
TEST_F(Wrap, TheReadmesEveryKeyExampleWrapsAsWrittenAndPassesCheck) {
    // The source folder comes from the build as a macro. If the README cannot be opened the text
    // is empty, and the search for the marker below then fails the test.
    std::ifstream in(std::string(CORVANEL_SOURCE_DIR) + "/README.md");
    const std::string readme((std::istreambuf_iterator<char>(in)), {});
    // The comment before the code block marks which of the README's examples is meant. Both the
    // marker and the ```toml line right after it have to stay as they are for the example to be
    // found.
    const std::string lead = "<!-- every key -->\n```toml\n";
    const std::size_t from = readme.find(lead);
    ASSERT_NE(from, std::string::npos);
    // The search starts behind the lead, because the lead itself contains the opening fence and
    // would be found first. The example is what lies between the two, hence the length to - from -
    // lead.size().
    const std::size_t to = readme.find("```", from + lead.size());
    ASSERT_NE(to, std::string::npos);
    write_text(path("app.toml"), readme.substr(from + lead.size(), to - from - lead.size()));
    std::filesystem::create_directories(path("dist"));
    // The jar and the images below bear the names the README's example uses, relative to app.toml
    // in the scratch folder. An example that names another input file needs that file made here
    // too.
    write_file(path("dist/app.jar"), make_jar("demo.Main"));
    // The scale counts in halves: 2, 3 and 4 give 200 x 100, 300 x 150 and 400 x 200 pixels, which
    // are the sizes for 100 %, 150 % and 200 %.
    for (const auto& [name, scale] : {std::pair<const char*, int>{"splash.png", 2},
                                      {"splash@1.5x.png", 3},
                                      {"splash@2x.png", 4}})
        write_file(path(name),
                   make_png(100 * scale, 50 * scale, Bytes(100 * scale * 50 * scale * 4, 200)));
    RunResult wrapped = corvanel({"wrap", "app.toml"}, dir_);
    ASSERT_EQ(wrapped.status, 0) << wrapped.err;
    RunResult checked = corvanel({"check", "dist/app.exe"}, dir_);
    EXPECT_EQ(checked.status, 0) << checked.err;
}

// A service is named after its output unless it is given a name; its
// other settings are stored as given, and show and check read them back.
TEST_F(Wrap, AServiceIsAConsoleLauncherNamedAfterItsOutput) {
    write_text(path("server.toml"),
               "jar = \"app.jar\"\nout = \"Server One.exe\"\nconsole = true\nservice = true\n"
               "stop_timeout = 30\nrestart_on_failure = true\nrestarts_per_day = 5\n");
    RunResult packed = corvanel({"wrap", "server.toml"}, dir_);
    ASSERT_EQ(packed.status, 0) << packed.err;
    // The map is a copy that may be changed: looking up a missing id with [] adds an empty text,
    // which then differs from the expected hex and fails the line.
    std::map<int, std::string> entries = entries_of(show("Server One.exe"));
    EXPECT_EQ(entries[130], hex_of("true"));
    // The default name is the output's file name without .exe, with its blank kept.
    EXPECT_EQ(entries[131], hex_of("Server One"));
    EXPECT_EQ(entries[135], hex_of("30"));
    EXPECT_EQ(entries[136], hex_of("true"));
    EXPECT_EQ(entries[138], hex_of("5"));
    // The three counts add up to 0 only if none of these entries is stored: settings that were not
    // given leave no entry behind.
    EXPECT_EQ(entries.count(132) + entries.count(134) + entries.count(137), 0u);
    EXPECT_EQ(corvanel({"check", "Server One.exe"}, dir_).status, 0);

    // The same configuration with another output name and a name of its own: the service takes the
    // given name and not "named".
    ASSERT_EQ(corvanel({"wrap", "server.toml", "--set", "service_name=ExampleServer", "--set",
                        "service_start=demand", "--out", "named.exe"},
                       dir_)
                  .status,
              0);
    entries = entries_of(show("named.exe"));
    EXPECT_EQ(entries[131], hex_of("ExampleServer"));
    EXPECT_EQ(entries[134], hex_of("demand"));

    // A GUI launcher file that carries the entry anyway is told and fails
    // the check: its image has no service host.
    ASSERT_EQ(corvanel({"wrap", "--jar", "app.jar", "--out", "gui.exe", "--entry", "130=true"},
                       dir_)
                  .status,
              0);
    // The warnings are an array; turning it into text lets the test look for the sentence without
    // caring about its position.
    EXPECT_THAT(show("gui.exe")["warnings"].dump(),
                HasSubstr("the service host is on (130), but only the console launcher carries "
                          "one"));
    EXPECT_EQ(corvanel({"check", "gui.exe"}, dir_).status, 1);
}

// console = true, --set console=true and --console each give the console
// launcher, which show names by its subsystem and the runtime it starts;
// a re-pack keeps the flavour of its stub.
TEST_F(Wrap, TheConsoleKeyChoosesTheConsoleLauncher) {
    write_text(path("console.toml"), "console = true\njar = \"app.jar\"\nout = \"out.exe\"\n");
    // An explicit false has to act like no key at all, and still give way to --console on the
    // command line.
    write_text(path("gui.toml"), "console = false\njar = \"app.jar\"\nout = \"out.exe\"\n");
    // A text in any letter case, as every other flag takes it.
    write_text(path("text.toml"), "console = \"TRUE\"\njar = \"app.jar\"\nout = \"out.exe\"\n");
    const std::vector<std::string> base = {"wrap", "--jar", "app.jar", "--out", "out.exe"};
    const auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> all = base;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    struct Case {
        std::vector<std::string> arguments;
        std::string flavour;
        std::string runtime_exe;
    };
    // The command line wins over the file in both directions: --console turns gui.toml into a
    // console launcher, and console=false turns console.toml into a GUI one. The flavour decides
    // the runtime program as well, java.exe for console and javaw.exe for gui.
    const Case cases[] = {
        {base, "gui", "javaw.exe"},
        {{"wrap", "gui.toml"}, "gui", "javaw.exe"},
        {{"wrap", "console.toml"}, "console", "java.exe"},
        {{"wrap", "text.toml"}, "console", "java.exe"},
        {with({"--set", "console=True"}), "console", "java.exe"},
        {with({"--console"}), "console", "java.exe"},
        {{"wrap", "gui.toml", "--console"}, "console", "java.exe"},
        {{"wrap", "console.toml", "--set", "console=false"}, "gui", "javaw.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        RunResult packed = corvanel(c.arguments, dir_);
        ASSERT_EQ(packed.status, 0) << packed.err;
        const json report = show("out.exe");
        EXPECT_EQ(report["flavour"], c.flavour);
        EXPECT_EQ(report["runtime_exe"], c.runtime_exe);
        const Bytes file = read_file(path("out.exe"));
        // Reads the subsystem from the image itself, independently of what show reports. The
        // 32-bit value at 0x3c is the offset of the PE signature; 4 bytes of signature and 20 of
        // file header make 24, and the subsystem lies 68 bytes into the optional header. There 3
        // means console and 2 means GUI.
        EXPECT_EQ(read_u16(file, read_u32(file, 0x3c) + 24 + 68), c.flavour == "console" ? 3 : 2);
        RunResult text = corvanel({"show", "out.exe"}, dir_);
        EXPECT_THAT(text.out,
                    HasSubstr("  flavour: " + c.flavour + ", starts " + c.runtime_exe + "\n"));
        EXPECT_EQ(corvanel({"check", "out.exe"}, dir_).status, 0);
    }

    // The last case above left a GUI launcher in out.exe, so a console one is packed again to
    // serve as the stub.
    ASSERT_EQ(corvanel(with({"--console"}), dir_).status, 0);
    // No --console here: the flavour has to come from the stub. The raw entry 104 switches on a
    // splash this launcher cannot show, which wrap stores and both show and check object to.
    ASSERT_EQ(corvanel({"wrap", "--stub", "out.exe", "--jar", "app.jar", "--out", "again.exe",
                        "--entry", "104=true"},
                       dir_)
                  .status,
              0);
    const json again = show("again.exe");
    EXPECT_EQ(again["flavour"], "console");
    EXPECT_THAT(again["warnings"].dump(),
                HasSubstr("the splash is on (104), but the console launcher shows none"));
    EXPECT_EQ(corvanel({"check", "again.exe"}, dir_).status, 1);
}

// Reading the stub and replacing it in the same run is refused, by whatever name the output refers
// to it.
TEST_F(Wrap, ALauncherFileCannotBeRepackedOntoItself) {
    ASSERT_EQ(corvanel({"wrap", "--jar", "app.jar", "--out", "out.exe"}, dir_).status, 0);
    const Bytes before = read_file(path("out.exe"));
    // A hard link is the same file under a second name, so comparing path texts, even cleaned up
    // ones, would not notice it; "./out.exe" covers the simpler case of another spelling.
    std::filesystem::create_hard_link(path("out.exe"), path("link.exe"));
    for (const char* target : {"out.exe", "./out.exe", "link.exe"}) {
        RunResult result =
            corvanel({"wrap", "--stub", "out.exe", "--jar", "app.jar", "--out", target}, dir_);
        EXPECT_EQ(result.status, 2);
        EXPECT_THAT(result.err, HasSubstr(std::string(target) + ": is also an input (--stub)"));
        EXPECT_EQ(read_file(path("out.exe")), before);
    }
    // A launcher file ends in a jar, but that jar's offsets count from where it was appended and
    // not from the start of the file. It is therefore refused as the input for another launcher.
    RunResult jar_is_launcher = corvanel({"wrap", "--jar", "out.exe", "--out", "twice.exe"}, dir_);
    EXPECT_EQ(jar_is_launcher.status, 2);
    EXPECT_THAT(jar_is_launcher.err, HasSubstr("out.exe: its zip offsets count from byte"));
}

TEST_F(Wrap, PathsInTheFileAreRelativeToItAndSetPathsToTheCurrentFolder) {
    std::filesystem::create_directories(path("conf"));
    std::filesystem::create_directories(path("work"));
    write_file(path("conf/inner.jar"), make_jar("inner.Main"));
    write_text(path("conf/app.toml"), "jar = \"inner.jar\"\nout = \"packed.exe\"\n");
    // Runs in work/ with a configuration in conf/. Both paths in the file are bare names, so the
    // jar is found and the output lands in conf/ only if they count from the file's folder.
    RunResult from_file = corvanel({"wrap", "../conf/app.toml"}, path("work"));
    ASSERT_EQ(from_file.status, 0) << from_file.err;
    EXPECT_TRUE(std::filesystem::exists(path("conf/packed.exe")));
    // The same file with both paths replaced. here.exe now has to appear in work/, the folder the
    // command runs in, and the main class demo.Main shows that inner.jar was not the one packed.
    RunResult from_set =
        corvanel({"wrap", "../conf/app.toml", "--set", "out=here.exe", "--set", "jar=../app.jar"},
                 path("work"));
    ASSERT_EQ(from_set.status, 0) << from_set.err;
    EXPECT_EQ(show("work/here.exe")["archive"]["main_class"], "demo.Main");
}

TEST_F(Wrap, TheOutputIsAProgramItsFolderMadeAndAnOldModeKept) {
    // The expected modes are 0777 without the bits of the mask: 022 leaves 0755, 027 leaves 0750
    // and 077 leaves 0700. The output is thus executable for whoever the mask allows.
    const std::pair<const char*, std::filesystem::perms> masks[] = {
        {"022", static_cast<std::filesystem::perms>(0755)},
        {"027", static_cast<std::filesystem::perms>(0750)},
        {"077", static_cast<std::filesystem::perms>(0700)}};
    for (const auto& [mask, mode] : masks) {
        SCOPED_TRACE(mask);
        // Each round has to create both folders, new and deeper, again and under its own mask.
        std::filesystem::remove_all(path("new"));
        // The umask is set in a shell of its own, so the test process and the tests after it keep
        // theirs.
        RunResult wrapped =
            run("cd " + shell_quote(dir_.string()) + " && umask " + mask + " && " +
                    shell_quote(corvanel_binary().string()) +
                    " wrap --jar app.jar --out new/deeper/out.exe --set min_version=1.8",
                dir_);
        ASSERT_EQ(wrapped.status, 0) << wrapped.err;
        EXPECT_EQ(wrapped.err, "");
        EXPECT_EQ(std::filesystem::status(path("new/deeper/out.exe")).permissions(), mode);
    }
    write_text(path("kept.exe"), "an older file");
    // A mode that no new output gets, since it lacks the execute bits; finding it afterwards shows
    // that the replaced file's mode was carried over. The last comparison makes sure the content
    // was in fact replaced.
    std::filesystem::permissions(path("kept.exe"), static_cast<std::filesystem::perms>(0640));
    ASSERT_EQ(
        corvanel({"wrap", "--jar", "app.jar", "--out", "kept.exe", "--set", "min_version=1.8"},
                 dir_)
            .status,
        0);
    EXPECT_EQ(std::filesystem::status(path("kept.exe")).permissions(),
              static_cast<std::filesystem::perms>(0640));
    EXPECT_NE(read_file(path("kept.exe")), bytes_of("an older file"));
}

struct RuntimeWarning {
    const char* what;
    std::vector<std::string> arguments;
    const char* err;
};

// The packs here succeed with status 0; what is tested is the warning on standard error, or its
// absence.
TEST_F(Wrap, WarnsOfAFileThatCanStartNoRuntimeOrHasNoProgramName) {
    std::filesystem::create_directories(path("beside/jre/bin"));
    // A plain text will do as the runtime: the presence of a file at this path is enough to keep
    // the warning away.
    write_text(path("beside/jre/bin/javaw.exe"), "a runtime");
    // runtime_dir counts from the output's folder, so jre is found for beside/out.exe but
    // jre\win32\jre is not for out.exe. C:\jre can never be beside the output and gets the warning
    // too. An empty min_version is a value of its own: it asks for any installed runtime and so
    // silences the warning.
    const RuntimeWarning cases[] = {
        {"an installed runtime is searched", {"--set", "min_version=", "--out", "out.exe"}, ""},
        {"the bundled runtime is beside the output",
         {"--set", "runtime_dir=jre", "--out", "beside/out.exe"},
         ""},
        {"the bundled runtime is missing",
         {"--set", "runtime_dir=jre\\win32\\jre", "--out", "out.exe"},
         "warning: out.exe: starts only the bundled runtime in jre\\win32\\jre (without "
         "min_version no installed runtime is searched), and no jre\\win32\\jre\\bin\\javaw.exe "
         "is beside it here; put the runtime there or set min_version\n"},
        {"a bundled runtime on a drive",
         {"--set", "runtime_dir=C:\\jre", "--out", "beside/out.exe"},
         "starts only the bundled runtime in C:\\jre"},
        {"no runtime at all", {"--out", "out.exe"}, kStartsNoRuntime},
        {"no .exe",
         {"--set", "min_version=1.8", "--out", "app.bin"},
         "warning: app.bin: the name does not end in .exe, which Windows needs to run it\n"},
    };
    // These are the search of old's: only min_version makes it look at
    // installed runtimes.
    for (const RuntimeWarning& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = {"wrap", "--jar", "app.jar", "--set",
                                              "runtime_search=legacy"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        RunResult wrapped = corvanel(arguments, dir_);
        ASSERT_EQ(wrapped.status, 0) << wrapped.err;
        // A case with a text needs to find it within the output, while a case with "" demands that
        // nothing at all was printed.
        if (*c.err)
            EXPECT_THAT(wrapped.err, HasSubstr(c.err));
        else
            EXPECT_EQ(wrapped.err, "");
    }
    // The listed search, the default, looks at installed runtimes without one.
    RunResult listed = corvanel({"wrap", "--jar", "app.jar", "--out", "out.exe"}, dir_);
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.err, "");
}

TEST_F(Wrap, HelpAndVersion) {
    RunResult help = corvanel({"--help"}, dir_);
    EXPECT_EQ(help.status, 0);
    // The general help has to name these commands; each command's own options are looked for in
    // its own help below.
    for (const char* command : {"wrap", "show", "check"}) EXPECT_THAT(help.out, HasSubstr(command));
    RunResult wrap_help = corvanel({"wrap", "--help"}, dir_);
    EXPECT_EQ(wrap_help.status, 0);
    for (const char* option : {"--jar", "--out", "--set", "--entry", "--entry-hex", "--icon",
                               "--splash", "--stub", "--console"})
        EXPECT_THAT(wrap_help.out, HasSubstr(option));
    // The help of wrap also lists the configuration keys. The line break and the blanks in the
    // expected text tie it to that list, so the --console option alone would not satisfy it.
    EXPECT_THAT(wrap_help.out,
                HasSubstr("\n  console               the console launcher: java.exe"));
    EXPECT_THAT(corvanel({"show", "--help"}, dir_).out, HasSubstr("--json"));
    EXPECT_EQ(corvanel({"check", "--help"}, dir_).status, 0);
    RunResult version = corvanel({"--version"}, dir_);
    EXPECT_EQ(version.status, 0);
    // The first line is read by scripts; then the size of each built-in image.
    EXPECT_EQ(version.out, "corvanel " CORVANEL_VERSION "\nlauncher image (gui): " +
                               std::to_string(kLauncherImage_size) + " bytes\n");
    // A call without a command is an error and not a request for help: status 2 and a single line.
    RunResult nothing = corvanel({}, dir_);
    EXPECT_EQ(nothing.status, 2);
    EXPECT_EQ(std::count(nothing.err.begin(), nothing.err.end(), '\n'), 1) << nothing.err;
}

}  // namespace
}  // namespace packer

namespace packer {
namespace {

// Without --out or out = "...", the launcher file is the jar's name with
// .exe, beside the jar, from the command line and from a config file alike.
TEST_F(Wrap, OutputDefaultsToTheJarsNameWithExeBesideIt) {
    // Puts the jar in a folder other than the configuration's, which is what tells "beside the
    // jar" apart from "beside the configuration": app.toml lies in the scratch folder, yet the
    // output is expected in dist.
    std::filesystem::create_directories(path("dist"));
    write_file(path("dist/tool.jar"), make_jar("demo.Main"));
    write_text(path("app.toml"), "jar = \"dist/tool.jar\"\nmin_version = \"1.8\"\n");
    struct Case {
        std::vector<std::string> arguments;
        const char* written;
    };
    const Case cases[] = {
        {{"wrap", "--jar", "app.jar", "--set", "min_version=1.8"}, "app.exe"},
        {{"wrap", "app.toml"}, "dist/tool.exe"},
    };
    for (const Case& c : cases) {
        RunResult wrapped = corvanel(c.arguments, dir_);
        EXPECT_EQ(wrapped.status, 0) << wrapped.err;
        // check runs on the expected name, so it fails when the file was written elsewhere as well
        // as when its content is wrong.
        EXPECT_EQ(corvanel({"check", c.written}, dir_).status, 0) << c.written;
    }
}

}  // namespace
}  // namespace packer
