// Runtime selection: the bundled runtime, the registry search with its
// version window, the three messages and the download page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "config/config_ids.h"
#include "core/launch_state_fixture.h"
#include "core/text.h"
#include "platform/process.h"
#include "runtime/runtime_exe.h"
#include "runtime/runtime_selection.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The search takes the runtime key first and the kit key second, which decides a tie between them.
// A home found below the kit key gets "\jre" added, so the tests must know which key a version was
// put under.
const std::string kJre = "SOFTWARE\\JavaSoft\\Java Runtime Environment";
const std::string kJdk = "SOFTWARE\\JavaSoft\\Java Development Kit";

// Runs the selection step the way prepare_launch does: with the launcher's
// own path known and its file open.
class RuntimeSelection : public LaunchFixture {
protected:
    // Gives the state that select_runtime reads before it runs: the launcher's path, where its
    // folder ends, and the module that the entries are read through. Entries and installed
    // versions have to be set up before this call.
    int select() {
        text::copy(g_state.launcher_path, "C:\\Apps\\demo.exe");
        // The index of the backslash before demo.exe: "C:\Apps" takes characters 0 to 6. A
        // relative runtime folder is joined behind this backslash, so the number must change
        // together with the path above.
        g_state.last_backslash = 7;
        g_state.config_module = platform::load_library("C:\\Apps\\demo.exe");
        // Cleared after the library is loaded, so that the log holds the calls of the selection
        // step alone. The tests that expect an exact or empty list of records depend on this
        // order.
        fake::reset_call_log();
        return select_runtime();
    }
};

// A registered version: its subkey below one of the two keys, with a
// "JavaHome" value (unless none) and, when `javaw`, its executable on disk.
void install(const std::string& key, const std::string& version,
             std::optional<std::string> home, bool javaw = true) {
    const std::string path = key + "\\" + version;
    // The key is added before the home is looked at, so a version without a home is still
    // enumerated and can still be chosen.
    fake::registry().add_key(path);
    if (!home) return;
    fake::registry().set_string(path, "JavaHome", *home);
    if (javaw) {
        // A kit keeps its runtime one level down: for the home C:\JDK6 the executable is put at
        // C:\JDK6\jre\bin\javaw.exe, for a runtime C:\JRE6 at C:\JRE6\bin\javaw.exe.
        const std::string runtime = key == kJdk ? *home + "\\jre" : *home;
        fake::files().add_file(runtime + "\\bin\\javaw.exe", 1000);
    }
}

// No minimum version is configured here, and the step still succeeds: the version entries matter
// only once the configured folder has failed. The registered 1.6.0 is there to show that it is
// passed over.
TEST_F(RuntimeSelection, TakesTheBundledRuntimeWithoutReadingTheRegistry) {
    bundle_runtime("C:\\Apps\\jre", 4321);
    fake::set_config(CFG_RUNTIME_DIR, "jre");
    install(kJre, "1.6.0", "C:\\Java6");
    ASSERT_EQ(select(), 1);
    EXPECT_STREQ(g_state.runtime_home, "C:\\Apps\\jre");
    // The status filled in by the existence query stays in the shared state, so the size of the
    // executable found can be read there afterwards.
    EXPECT_EQ(g_state.runtime_exe_status.size, 4321u);
    EXPECT_THAT(fake::calls_of("reg_open_key"), IsEmpty());
    EXPECT_THAT(config_reads(), ElementsAre("lib1 101"));  // no 102 or 103
    // The fields of the registry search keep their initial values, so an empty best version with
    // kind RUNTIME_NONE goes with a bundled runtime.
    EXPECT_STREQ(g_state.best_version, "");
    EXPECT_EQ(g_state.runtime_kind, RUNTIME_NONE);
    EXPECT_THAT(boxes(), IsEmpty());
}

// The check asks whether something exists at the path, not whether it is a file, so a folder of
// that name is enough for the step to give 1.
TEST_F(RuntimeSelection, AFolderNamedJavawCountsAsPresent) {
    fake::files().add_folder("C:\\Apps\\jre\\bin\\javaw.exe");
    fake::set_config(CFG_RUNTIME_DIR, "jre");
    EXPECT_EQ(select(), 1);
    EXPECT_STREQ(g_state.runtime_home, "C:\\Apps\\jre");
}

TEST_F(RuntimeSelection, ARelativeRuntimeFolderIsTheOneBesideTheLauncher) {
    // A runtime planted in the folder the user starts from is never run.
    fake::files().add_folder("D:\\Downloads");
    fake::files().current_dir = "D:\\Downloads";
    bundle_runtime("D:\\Downloads\\jre");
    fake::set_config(CFG_RUNTIME_DIR, "jre");
    fake::set_config(CFG_MIN_VERSION, "1.4.2");
    // The registry is empty, so after the one query beside the launcher the search finds nothing
    // and the step fails, although D:\Downloads\jre holds a runtime.
    EXPECT_EQ(select(), 0);
    EXPECT_THAT(fake::calls_of("file_status_query"),
                ElementsAre("file_status_query C:\\Apps\\jre\\bin\\javaw.exe"));

    // Starts the second half from a fresh state, which is why the folder, the current directory
    // and the entry are set once more. Now the runtime is beside the launcher and is found from
    // the same current directory.
    SetUp();
    fake::files().add_folder("D:\\Downloads");
    fake::files().current_dir = "D:\\Downloads";
    bundle_runtime("C:\\Apps\\jre");
    fake::set_config(CFG_RUNTIME_DIR, "jre");
    EXPECT_EQ(select(), 1);
    EXPECT_STREQ(g_state.runtime_home, "C:\\Apps\\jre");
}

// A configured folder is joined to the launcher's folder unless it starts with a slash of either
// kind or has a drive letter; "d:relative" thus stays as it is. The join is plain text:
// "..\shared\jre" keeps its dots in the queried path. An empty entry counts as no folder.
TEST_F(RuntimeSelection, WhereTheConfiguredFolderIsLookedFor) {
    struct Case {
        const char* launcher;
        const char* configured;
        const char* queried;  // null: no query at all
    } cases[] = {
        {"C:\\Apps\\demo.exe", "jre\\win32\\jre", "C:\\Apps\\jre\\win32\\jre\\bin\\javaw.exe"},
        {"C:\\Apps\\demo.exe", "..\\shared\\jre", "C:\\Apps\\..\\shared\\jre\\bin\\javaw.exe"},
        {"C:\\demo.exe", "jre", "C:\\jre\\bin\\javaw.exe"},
        {"\\\\srv\\share\\demo.exe", "jre", "\\\\srv\\share\\jre\\bin\\javaw.exe"},
        {"C:\\Apps\\demo.exe", "D:\\Java\\jre", "D:\\Java\\jre\\bin\\javaw.exe"},
        {"C:\\Apps\\demo.exe", "d:relative", "d:relative\\bin\\javaw.exe"},
        {"C:\\Apps\\demo.exe", "\\Java\\jre", "\\Java\\jre\\bin\\javaw.exe"},
        {"C:\\Apps\\demo.exe", "\\\\srv\\jre", "\\\\srv\\jre\\bin\\javaw.exe"},
        {"C:\\Apps\\demo.exe", "/java/jre", "/java/jre\\bin\\javaw.exe"},
        {"C:\\Apps\\demo.exe", "", nullptr},
    };
    for (const Case& c : cases) {
        SetUp();
        fake::set_config(CFG_RUNTIME_DIR, c.configured);
        fake::set_config(CFG_MIN_VERSION, "1.4.2");
        // The state is set by hand instead of through select(), which would put C:\Apps\demo.exe
        // in place of the launcher path of the case.
        text::copy(g_state.launcher_path, c.launcher);
        // For C:\demo.exe this gives 2 and for \\srv\share\demo.exe 11. The part up to and
        // including that backslash is what goes before a relative folder, so a launcher in a
        // drive's root gives C:\jre.
        g_state.last_backslash =
            static_cast<int32_t>(std::string(c.launcher).find_last_of('\\'));
        g_state.config_module = platform::load_library("C:\\Apps\\demo.exe");
        // The result is not looked at: no runtime exists in these cases, and what counts is the
        // path that was asked for.
        select_runtime();
        if (c.queried == nullptr) {
            EXPECT_THAT(fake::calls_of("file_status_query"), IsEmpty()) << c.configured;
        } else {
            EXPECT_THAT(fake::calls_of("file_status_query"),
                        ElementsAre(std::string("file_status_query ") + c.queried))
                << c.configured;
        }
    }
}

TEST_F(RuntimeSelection, AMissingRuntimeFolderQueriesNothingAndSearches) {
    fake::set_config(CFG_MIN_VERSION, "1.4.2");
    install(kJre, "1.6.0", "C:\\Java6");
    EXPECT_EQ(select(), 1);
    // The one query is for the home found in the registry. Without a configured folder no path is
    // built from the launcher's own folder.
    EXPECT_THAT(fake::calls_of("file_status_query"),
                ElementsAre("file_status_query C:\\Java6\\bin\\javaw.exe"));
    EXPECT_STREQ(g_state.runtime_home, "C:\\Java6");
}

// With neither a usable folder nor a minimum version the step stops before it opens a registry
// key. The message is the one about the bundled runtime, and no download page is opened after it.
TEST_F(RuntimeSelection, AMissingMinimumIsAFailureOnlyWhenTheRegistryIsNeeded) {
    EXPECT_EQ(select(), 0);
    EXPECT_THAT(boxes(), ElementsAre("[corvanel] Cannot find bundled JRE or javaw.exe is missing."));
    EXPECT_THAT(fake::calls_of("reg_open_key"), IsEmpty());
    EXPECT_THAT(fake::shell().executed, IsEmpty());
}

// One search through the registry and what it chose.
struct SearchCase {
    // Becomes the last part of the test's name, where googletest accepts letters, digits and
    // underscores, so no spaces or dots can be used here.
    const char* name;
    const char* min_version;
    std::optional<std::string> max_version;
    // Run inside the test body and not while the table is built: the cases are created before a
    // fixture has set up its state, so entries made then would not last.
    std::function<void()> installed;
    std::optional<std::string> home;  // the chosen home, or none
    std::string message;              // when none: the box's text
};

class Search : public RuntimeSelection, public ::testing::WithParamInterface<SearchCase> {};

// Names are compared as text, and the greatest one within the bounds is settled before its home is
// read. A case with a home expects silence; one without expects exactly one box, with a download
// page only for a version that was not found.
TEST_P(Search, ChoosesTheGreatestAcceptableNameOrFails) {
    const SearchCase& c = GetParam();
    fake::set_config(CFG_MIN_VERSION, c.min_version);
    if (c.max_version) fake::set_config(CFG_MAX_VERSION, *c.max_version);
    c.installed();
    const int selected = select();
    if (c.home) {
        EXPECT_EQ(selected, 1);
        EXPECT_STREQ(g_state.runtime_home, c.home->c_str());
        EXPECT_THAT(boxes(), IsEmpty());
        EXPECT_THAT(fake::shell().executed, IsEmpty());
    } else {
        EXPECT_EQ(selected, 0);
        EXPECT_THAT(boxes(), ElementsAre("[corvanel] " + c.message));
        // True when the message begins with this text. "Java found, but javaw.exe seems to be
        // missing." does not, so in that case no page may be opened.
        const bool download = c.message.rfind("Cannot find Java ", 0) == 0;
        EXPECT_EQ(fake::shell().executed.size(), download ? 1u : 0u);
    }
}

// The order is by byte, with a longer name after the shorter one it extends. Against the minimum
// "1.4.2" the name "1.10.0" is too low, since '1' is below '4' at the third character, and so a
// numerically newer version is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, Search,
    ::testing::Values(
        SearchCase{"ANameThatExtendsAnotherOrdersAfterIt", "1.4.2", std::nullopt,
                   [] {
                       // "1.4" is a prefix of the minimum "1.4.2" and so lies below it. "1.4.2" is
                       // accepted as equal, then "1.4.2_05" beats it by being longer.
                       install(kJre, "1.4", "C:\\J14");
                       install(kJre, "1.4.2", "C:\\J142");
                       install(kJre, "1.4.2_05", "C:\\J14205");
                   },
                   "C:\\J14205", ""},
        SearchCase{"ADevelopmentKitAboveTheRuntimesGivesItsJre", "1.4.2", std::nullopt,
                   [] {
                       install(kJre, "1.4", "C:\\J14");
                       install(kJre, "1.4.2", "C:\\J142");
                       install(kJre, "1.4.2_05", "C:\\J14205");
                       // "1.5.0" beats "1.4.2_05" at the third character, '5' against '4'. The
                       // expected home is the kit's folder with "\jre" added.
                       install(kJdk, "1.5.0", "C:\\JDK15");
                   },
                   "C:\\JDK15\\jre", ""},
        SearchCase{"TheSameNameInBothKeysKeepsTheRuntime", "1.4.2", std::nullopt,
                   [] {
                       // The kit is registered first to show that the order of installing does not
                       // count. A kit must be greater than the best name so far to replace it, and
                       // an equal one is not.
                       install(kJdk, "1.6.0", "C:\\JDK6");
                       install(kJre, "1.6.0", "C:\\JRE6");
                   },
                   "C:\\JRE6", ""},
        SearchCase{"NamesOrderAsBytesNotNumbers", "1.4.2", std::nullopt,
                   [] { install(kJre, "1.10.0", "C:\\J110"); }, std::nullopt,
                   "Cannot find Java 1.4.2"},
        SearchCase{"NineOrdersAboveEleven", "", std::nullopt,
                   [] {
                       // '9' is greater than '1', so the first character decides and "9" wins over
                       // "11".
                       install(kJre, "11", "C:\\J11");
                       install(kJre, "9", "C:\\J9");
                   },
                   "C:\\J9", ""},
        SearchCase{"AnUpperBoundExcludesLongerNames", "1.4.2", "1.6",
                   [] { install(kJre, "1.6.0_10", "C:\\J6"); }, std::nullopt,
                   "Cannot find Java 1.4.2 - 1.6"},
        SearchCase{"AnUpperBoundKeepsWhatIsBelowIt", "1.4.2", "1.6",
                   [] {
                       // "1.6.0" extends the upper bound "1.6" and so lies above it. To admit such
                       // names, the configured maximum has to be a longer or greater text.
                       install(kJre, "1.6.0", "C:\\J6");
                       install(kJre, "1.5.0_22", "C:\\J5");
                   },
                   "C:\\J5", ""},
        SearchCase{"TheBoundsThemselvesAreAcceptable", "1.5", "1.6",
                   [] {
                       // Both bounds are inclusive: "1.5" equals the minimum and "1.6" the
                       // maximum. Both are accepted, and the greater one wins.
                       install(kJre, "1.5", "C:\\J5");
                       install(kJdk, "1.6", "C:\\K6");
                   },
                   "C:\\K6\\jre", ""},
        // A runtime exactly at the minimum, the one below it not.
        SearchCase{"ANameEqualToTheMinimumIsAcceptable", "1.8.0_202", std::nullopt,
                   [] {
                       install(kJre, "1.8.0_201", "C:\\J8old");
                       install(kJre, "1.8.0_202", "C:\\J8");
                   },
                   "C:\\J8", ""},
        SearchCase{"AnEmptyMinimumTakesTheGreatestName", "", std::nullopt,
                   [] {
                       // Names are not checked for the shape of a version: "zzz" is accepted and,
                       // as 'z' is above '1', is the greatest.
                       install(kJre, "1.6.0", "C:\\J6");
                       install(kJdk, "zzz", "C:\\Z");
                   },
                   "C:\\Z\\jre", ""},
        SearchCase{"NeitherKeyPresent", "1.4.2", std::nullopt, [] {}, std::nullopt,
                   "Cannot find Java 1.4.2"},
        SearchCase{"TheBestWithoutJavaHomeFailsWithoutFallingBack", "1.4.2", std::nullopt,
                   [] {
                       // 1.6.0 is chosen by its name alone, and its missing home is noticed
                       // afterwards. The usable 1.5.0 is not tried again.
                       install(kJre, "1.5.0", "C:\\J5");
                       install(kJre, "1.6.0", std::nullopt);
                   },
                   std::nullopt, "Cannot find Java 1.4.2"},
        SearchCase{"AKitWhoseJreLacksJavaw", "1.4.2", std::nullopt,
                   [] { install(kJdk, "1.6.0", "C:\\JDK6", false); }, std::nullopt,
                   "Java found, but javaw.exe seems to be missing."},
        SearchCase{"AnUnopenableKeyIsSkipped", "1.4.2", std::nullopt,
                   [] {
                       // 1.7.0 would win if its parent key could be opened. The failure shows no
                       // message, and the search goes on with the kit key.
                       install(kJre, "1.7.0", "C:\\J7");
                       install(kJdk, "1.6.0", "C:\\K6");
                       fake::registry().keys[kJre].open_error = 5;
                   },
                   "C:\\K6\\jre", ""},
        SearchCase{"AFailedEnumerationKeepsWhatWasAccepted", "1.4.2", std::nullopt,
                   [] {
                       // The error comes at index 1, after 1.5.0 has been accepted at index 0.
                       // Enumeration of this key ends there, so 1.7.0 is not seen, and what was
                       // accepted before still counts.
                       install(kJre, "1.5.0", "C:\\J5");
                       install(kJre, "1.7.0", "C:\\J7");
                       fake::registry().keys[kJre].enum_errors[1] = 1011;
                   },
                   "C:\\J5", ""},
        SearchCase{"TheChosenVersionsKeyCannotBeOpened", "1.4.2", std::nullopt,
                   [] {
                       // Here the parent key can be read and lists 1.7.0; it is the version's own
                       // key that fails to open. That counts as not found.
                       install(kJre, "1.7.0", "C:\\J7");
                       fake::registry().keys[kJre + "\\1.7.0"].open_error = 5;
                   },
                   std::nullopt, "Cannot find Java 1.4.2"},
        SearchCase{"AVersionNameOf127CharactersIsTaken", "1.4.2", std::nullopt,
                   [] { install(kJre, "2." + std::string(125, '9'), "C:\\Long"); }, "C:\\Long",
                   ""},
        SearchCase{"AVersionNameOf128CharactersIsNot", "1.4.2", std::nullopt,
                   [] {
                       // The long name has 2 + 126 = 128 characters, one more than the longest
                       // accepted. It would be the greatest, but it is left out whole and not cut,
                       // so 1.5.0 is chosen.
                       install(kJre, "1.5.0", "C:\\J5");
                       install(kJre, "2." + std::string(126, '9'), "C:\\Long");
                   },
                   "C:\\J5", ""},
        SearchCase{"AJavaHomeWithoutNulIsNotFound", "1.4.2", std::nullopt,
                   [] {
                       // install() writes a proper home and the executable first; the value is
                       // then replaced by five bytes without a final NUL. The runtime is on disk,
                       // so the failure can come only from the value.
                       install(kJre, "1.6.0", "C:\\J6");
                       fake::registry().set_bytes(kJre + "\\1.6.0", "JavaHome",
                                                  {'C', ':', '\\', 'J', '6'});
                   },
                   std::nullopt, "Cannot find Java 1.4.2"},
        SearchCase{"AnEmptyJavaHomeIsNotFound", "1.4.2", std::nullopt,
                   [] {
                       install(kJre, "1.6.0", "C:\\J6");
                       fake::registry().set_bytes(kJre + "\\1.6.0", "JavaHome", {});
                   },
                   std::nullopt, "Cannot find Java 1.4.2"},
        SearchCase{"AJavaHomeReadUpToItsFirstNul", "1.4.2", std::nullopt,
                   [] {
                       // The home ends at the NUL after five characters, and the "xy" behind it is
                       // ignored. The executable that install() put below C:\J6 is therefore
                       // found.
                       install(kJre, "1.6.0", "C:\\J6");
                       fake::registry().set_bytes(kJre + "\\1.6.0", "JavaHome",
                                                  {'C', ':', '\\', 'J', '6', 0, 'x', 'y'}, 2);
                   },
                   "C:\\J6", ""},
        SearchCase{"AJavaHomeLongerThanItsBufferIsNotFound", "1.4.2", std::nullopt,
                   [] {
                       // 3 + 1100 = 1103 characters do not fit the 1024 bytes offered for the
                       // value. The expected message shows that the home itself was refused: with
                       // a usable home and no executable it would be "Java found, but javaw.exe
                       // seems to be missing."
                       install(kJre, "1.6.0", "C:\\" + std::string(1100, 'j'), false);
                   },
                   std::nullopt, "Cannot find Java 1.4.2"},
        SearchCase{"AJavaHomeThatFitsWithJavawExactly", "1.4.2", std::nullopt,
                   [] { install(kJre, "1.6.0", "C:\\" + std::string(242, 'j')); },
                   "C:\\" + std::string(242, 'j'), ""},
        SearchCase{"AJavaHomeOneTooLongForJavaw", "1.4.2", std::nullopt,
                   [] { install(kJre, "1.6.0", "C:\\" + std::string(243, 'j'), false); },
                   std::nullopt, "Cannot find Java 1.4.2"},
        SearchCase{"AKitHomeThatFitsWithJreAndJavaw", "1.4.2", std::nullopt,
                   [] { install(kJdk, "1.6.0", "C:\\" + std::string(238, 'k')); },
                   "C:\\" + std::string(238, 'k') + "\\jre", ""},
        SearchCase{"AKitHomeOneTooLongWithJre", "1.4.2", std::nullopt,
                   [] { install(kJdk, "1.6.0", "C:\\" + std::string(239, 'k'), false); },
                   std::nullopt, "Cannot find Java 1.4.2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RuntimeSelection, OpensBothKeysInOrderThenTheChosenOneForReading) {
    fake::set_config(CFG_MIN_VERSION, "1.4.2");
    install(kJre, "1.4.2_05", "C:\\J");
    install(kJdk, "1.5.0", "C:\\K");
    ASSERT_EQ(select(), 1);
    // The runtime's 1.4.2_05 is the best name for a while, yet its key is not opened: only the
    // final choice is, and JavaHome is queried once.
    EXPECT_THAT(fake::calls_of("reg_open_key"),
                ElementsAre("reg_open_key " + kJre + " 0x9", "reg_open_key " + kJdk + " 0x9",
                            "reg_open_key " + kJdk + "\\1.5.0 0x1"));
    // One close for each of the three opens, so no registry handle is left behind.
    EXPECT_THAT(fake::calls_of("reg_close_key"), ::testing::SizeIs(3));
    EXPECT_THAT(fake::calls_of("reg_query_value"),
                ElementsAre(::testing::StartsWith("reg_query_value 0x")));
    EXPECT_THAT(fake::calls_of("reg_query_value")[0], ::testing::EndsWith(" JavaHome 1024"));
    EXPECT_THAT(fake::calls_of("reg_enum_key"),
                ::testing::Each(::testing::EndsWith(" 1024")));
    EXPECT_EQ(g_state.runtime_kind, RUNTIME_JDK);
    EXPECT_STREQ(g_state.best_version, "1.5.0");
    // The order of the reads is part of what is tested. The first is the one that a bundled
    // runtime stops after; the version bounds come last.
    EXPECT_THAT(config_reads(), ElementsAre("lib1 101", "lib1 114", "lib1 102", "lib1 103"));
}

TEST_F(RuntimeSelection, TheMessageNamesBothBoundsAndTheDownloadPageFollows) {
    // Two bounds of 127 characters give a message of 17 + 127 + 3 + 127 = 274 characters, which
    // must appear uncut.
    fake::set_config(CFG_MIN_VERSION, std::string(127, '1'));
    fake::set_config(CFG_MAX_VERSION, std::string(127, '2'));
    text::copy(g_state.message_title, "Demo");
    EXPECT_EQ(select(), 0);
    EXPECT_THAT(boxes(), ElementsAre("[Demo] Cannot find Java " + std::string(127, '1') + " - " +
                                     std::string(127, '2')));
    ASSERT_EQ(fake::shell().executed.size(), 1u);
    EXPECT_EQ(fake::shell().executed[0].verb, "open");
    EXPECT_EQ(fake::shell().executed[0].show, 1);
    // The page address is read through the launcher's file once the box
    // has been closed.
    const auto& log = fake::calls();
    size_t box = 0, url = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].rfind("message_box", 0) == 0) box = i;
        if (log[i] == "find_resource lib1 10 113 0x400") url = i;
    }
    // Also fails when the address was not read at all, because `url` then stays 0 and cannot be
    // greater.
    EXPECT_GT(url, box);
}

TEST_F(RuntimeSelection, DownloadPageAddress) {
    struct Case {
        std::optional<std::string> configured;
        const char* opened;
    } cases[] = {
        {std::nullopt, "https://www.java.com/download/"},
        {"https://example.test/java", "https://example.test/java"},
        {"http://example.test/java?x=1&y=2", "http://example.test/java?x=1&y=2"},
        {"HTTPS://EXAMPLE.TEST/", "HTTPS://EXAMPLE.TEST/"},
        {"ftp://example.test/java", "https://www.java.com/download/"},
        {"C:\\Windows\\System32\\calc.exe", "https://www.java.com/download/"},
        {"file:///C:/x.exe", "https://www.java.com/download/"},
        {"https:", "https://www.java.com/download/"},
        {"", "https://www.java.com/download/"},
        {" https://example.test/", "https://www.java.com/download/"},
        {std::string(1024, 'h'), "https://www.java.com/download/"},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh state, since the test expects exactly one opened page and the
        // case without an address must not see an earlier one.
        SetUp();
        fake::set_config(CFG_MIN_VERSION, "1.4.2");
        if (c.configured) fake::set_config(CFG_DOWNLOAD_URL, *c.configured);
        EXPECT_EQ(select(), 0);
        ASSERT_EQ(fake::shell().executed.size(), 1u);
        EXPECT_EQ(fake::shell().executed[0].file, c.opened);
    }
}

TEST_F(RuntimeSelection, AFailingShellIsIgnored) {
    fake::set_config(CFG_MIN_VERSION, "1.4.2");
    // ShellExecute reports failure by a value of 32 or less. The box for the missing version stays
    // the only one, and the result is 0 as before.
    fake::shell().result = 2;
    EXPECT_EQ(select(), 0);
    EXPECT_THAT(boxes(), ElementsAre("[corvanel] Cannot find Java 1.4.2"));
}

TEST_F(RuntimeSelection, AFoundHomeIsWrittenOnlyOnSuccess) {
    fake::set_config(CFG_RUNTIME_DIR, "D:\\Gone");
    fake::set_config(CFG_MIN_VERSION, "1.4.2");
    install(kJre, "1.6.0", std::nullopt);
    EXPECT_EQ(select(), 0);
    // After a failure the field still holds the configured folder that was tried. A caller must
    // therefore go by the returned value and not by whether the field is empty.
    EXPECT_STREQ(g_state.runtime_home, "D:\\Gone");
}

TEST_F(RuntimeSelection, ARelativeFolderTooLongBesideTheLauncherIsNotUsable) {
    // C:\Apps\ (8) and 237 characters make 245: the longest usable home.
    for (const size_t length : {237u, 238u}) {
        SetUp();
        const std::string configured(length, 'r');
        // The runtime is there for both lengths, so the second one can fail only because of its
        // length.
        bundle_runtime("C:\\Apps\\" + configured);
        fake::set_config(CFG_RUNTIME_DIR, configured);
        fake::set_config(CFG_MIN_VERSION, "1.4.2");
        EXPECT_EQ(select(), length == 237 ? 1 : 0) << length;
        if (length == 238) {
            // With 238 characters the home would have 246. It is turned down before a path is
            // queried, and the search of the empty registry then fails.
            EXPECT_THAT(fake::calls_of("file_status_query"), IsEmpty());
        }
    }
}

// "\bin\javaw.exe" has 14 characters, so a home of 245 gives 259, or 260 with the NUL. The same
// limit lies behind the registry cases: 3 + 242 for a runtime, and 3 + 238 + 4 for a kit with
// "\jre".
TEST(AppendRuntimeExe, AppendsOnlyWhenItFits) {
    char path[kPathCapacity];
    const std::string home(245, 'h');
    text::copy(path, home.c_str());
    EXPECT_EQ(append_runtime_exe(path), 1);
    EXPECT_EQ(std::string(path), home + "\\bin\\javaw.exe");
    const std::string longer(246, 'h');
    text::copy(path, longer.c_str());
    EXPECT_EQ(append_runtime_exe(path), 0);
    // When the addition does not fit, the path is left as it was, with no part of the suffix
    // added.
    EXPECT_EQ(std::string(path), longer);
}

}  // namespace
