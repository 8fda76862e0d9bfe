// Choosing an installed runtime from a real registry under Wine, and the
// download page the launcher opens when none qualifies.
#include <string>
#include <vector>

#include "tests/wine/launch_fixture.h"

namespace rig {
namespace {

class SelectionTest : public LaunchTest {
   protected:
    // A runtime home in the test's folder with the stand-in in bin\.
    std::string home(const std::string& name) {
        install_standin(folder() / name);
        return win(name);
    }

    // Launches a launcher with no bundled runtime and these bounds.
    Report launch_with(const std::string& min_version, const std::string& max_version = {},
                       Entries extra = {}) {
        Entries entries = std::move(extra);
        entries[CFG_RUNTIME_DIR] = "jre";
        entries[CFG_MIN_VERSION] = min_version;
        if (!max_version.empty()) entries[CFG_MAX_VERSION] = max_version;
        fs::path exe =
            launcher(folder() / ("demo" + std::to_string(++launchers_) + ".exe"), entries);
        return launch(exe, "arg");
    }

    // The runtime executable the last launch started.
    std::string started_module(size_t count) {
        auto starts = runtime_starts(count);
        return starts.size() == count ? starts.back().module : "(none started)";
    }

    int launchers_ = 0;
};

TEST_F(SelectionTest, GreatestAcceptableVersionNameIsChosenByteByByte) {
    const std::string h14 = home("1.4"), h142 = home("1.4.2"), h14205 = home("1.4.2_05");
    const std::string h110 = home("1.10.0");
    registry(RegistryWorld()
                 .jre("1.4", h14)
                 .jre("1.4.2_05", h14205)
                 .jre("1.4.2", h142)
                 .jre("1.10.0", h110));
    Report report = launch_with("1.4.2");
    EXPECT_TRUE(report.messages.empty());
    EXPECT_EQ(report.exit_status, 0u);
    auto starts = runtime_starts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].module, h14205 + "\\bin\\javaw.exe");
    // The home from the registry is absolute, and the command line names it.
    const std::string first = "\"" + h14205 + "\\bin\\javaw.exe\" ";
    EXPECT_EQ(starts[0].command_line.substr(0, first.size()), first);
}

TEST_F(SelectionTest, VersionOnePointTenIsBelowTheLowerBoundAndOpensTheDownloadPage) {
    registry(RegistryWorld().jre("1.10.0", home("1.10.0")));
    Report report = launch_with("1.4.2");
    ASSERT_EQ(report.messages.size(), 1u);
    EXPECT_EQ(report.messages[0].text, "Cannot find Java 1.4.2");
    EXPECT_EQ(report.exit_status, 1u);
    auto pages = opened_addresses(1);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].address, "https://www.java.com/download/");
    EXPECT_TRUE(runtime_starts(1, 1000).empty());
}

TEST_F(SelectionTest, DevelopmentKitIsStartedThroughItsOwnJreFolder) {
    const std::string kit = win("jdk150");
    install_standin(folder() / "jdk150" / "jre");
    registry(RegistryWorld()
                 .jre("1.4", home("1.4"))
                 .jre("1.4.2", home("1.4.2"))
                 .jre("1.4.2_05", home("1.4.2_05"))
                 .jdk("1.5.0", kit));
    launch_with("1.4.2");
    EXPECT_EQ(started_module(1), kit + "\\jre\\bin\\javaw.exe");
}

TEST_F(SelectionTest, SameVersionInBothKeysTakesTheRuntimeEnvironment) {
    const std::string kit = win("jdk");
    install_standin(folder() / "jdk" / "jre");
    registry(RegistryWorld().jre("1.6.0", home("jre160")).jdk("1.6.0", kit));
    launch_with("1.4.2");
    EXPECT_EQ(started_module(1), win("jre160") + "\\bin\\javaw.exe");
}

TEST_F(SelectionTest, BestVersionWithoutJavaHomeFailsWithoutFallingBack) {
    registry(RegistryWorld().jre("1.5.0", home("150")).jre_without_home("1.6.0"));
    Report report = launch_with("1.4.2");
    ASSERT_EQ(report.messages.size(), 1u);
    EXPECT_EQ(report.messages[0].text, "Cannot find Java 1.4.2");
    EXPECT_EQ(report.exit_status, 1u);
    EXPECT_EQ(opened_addresses(1).size(), 1u);
    EXPECT_TRUE(runtime_starts(1, 1000).empty());
}

TEST_F(SelectionTest, UpperBoundLimitsTheChoice) {
    registry(RegistryWorld()
                 .jre("1.5.0_22", home("150_22"))
                 .jre("1.6.0", home("160"))
                 .jre("1.6.0_10", home("160_10")));
    Report report = launch_with("1.4.2", "1.6");
    EXPECT_TRUE(report.messages.empty());
    EXPECT_EQ(started_module(1), win("150_22") + "\\bin\\javaw.exe");

    registry(RegistryWorld().jre("1.6.0_10", home("160_10")));
    report = launch_with("1.4.2", "1.6");
    ASSERT_EQ(report.messages.size(), 1u);
    EXPECT_EQ(report.messages[0].text, "Cannot find Java 1.4.2 - 1.6");
    EXPECT_EQ(report.exit_status, 1u);
    EXPECT_EQ(opened_addresses(1).size(), 1u);
}

TEST_F(SelectionTest, EmptyLowerBoundTakesTheGreatestNameOfEitherKey) {
    registry(RegistryWorld().jre("1.8.0", home("180")).jdk("9", win("jdk9")));
    install_standin(folder() / "jdk9" / "jre");
    launch_with("");
    EXPECT_EQ(started_module(1), win("jdk9") + "\\jre\\bin\\javaw.exe");
}

// A 32-bit system has one registry view: the listed search names a view on
// every open all the same, and must find the keys there.
TEST_F(SelectionTest, TheListedSearchReadsTheRegistryOfA32BitSystem) {
    registry(RegistryWorld()
                 .jre("1.8.0_392", home("jre8"))
                 .jre("9.0.4", home("jre9"))
                 .jdk("11.0.2", home("jdk11")));
    Report report = launch_with("1.8", {}, {{CFG_RUNTIME_SEARCH, "registry"}});
    EXPECT_TRUE(report.messages.empty());
    EXPECT_EQ(started_module(1), win("jdk11") + "\\bin\\javaw.exe");  // 11 above 9, as numbers
}

TEST_F(SelectionTest, UsableBundledRuntimeIsTakenWhateverTheRegistryHolds) {
    install_standin(folder() / "jre");
    registry(RegistryWorld().jre("9.9", home("installed")));
    Report report = launch_with("1.4.2");
    EXPECT_TRUE(report.messages.empty());
    EXPECT_EQ(started_module(1), win("jre\\bin\\javaw.exe"));
}

TEST_F(SelectionTest, NoJavaKeysAtAllOpensTheDownloadPageOnceTheMessageIsClosed) {
    Start start;
    fs::path exe = launcher({{CFG_MIN_VERSION, "1.4.2"}});
    start.application = windows_path(exe);
    start.command_line = quoted(exe);
    start.folder = win();
    start.box_delay_ms = 700;  // the page must wait for the box, however long it stays
    Report report = run(start);
    ASSERT_EQ(report.messages.size(), 1u);
    EXPECT_EQ(report.messages[0].text, "Cannot find Java 1.4.2");
    EXPECT_EQ(report.exit_status, 1u);
    auto pages = opened_addresses(1);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].address, "https://www.java.com/download/");
    EXPECT_GE(pages[0].tick, report.messages[0].shown_tick + 700);
}

TEST_F(SelectionTest, DownloadPageEntryNamesTheAddressToOpen) {
    struct Case {
        const char* what;
        std::string entry;
        std::string opened;
    };
    const std::vector<Case> cases = {
        {"an https address", "https://downloads.example.com/java?v=8",
         "https://downloads.example.com/java?v=8"},
        {"an http address", "HTTP://example.com/java", "HTTP://example.com/java"},
        // Anything else would be run or opened by the shell.
        {"a program is never handed to the shell", "C:\\windows\\notepad.exe",
         "https://www.java.com/download/"},
        {"nor a file address", "file:///C:/windows/notepad.exe", "https://www.java.com/download/"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        Report report = launch_with("1.4.2", {}, {{CFG_DOWNLOAD_URL, cases[i].entry}});
        ASSERT_EQ(report.messages.size(), 1u);
        auto pages = opened_addresses(i + 1);
        ASSERT_EQ(pages.size(), i + 1);
        EXPECT_EQ(pages.back().address, cases[i].opened);
    }
}

TEST_F(SelectionTest, JavaFoundWithoutItsExecutableOpensNoPage) {
    fs::create_directories(folder() / "hollow" / "bin");
    registry(RegistryWorld().jre("1.6.0", win("hollow")));
    Report report = launch_with("1.4.2");
    ASSERT_EQ(report.messages.size(), 1u);
    EXPECT_EQ(report.messages[0].text, "Java found, but javaw.exe seems to be missing.");
    EXPECT_EQ(report.exit_status, 1u);
    EXPECT_TRUE(opened_addresses(1, 1500).empty()) << "the download page was opened";
}

TEST_F(SelectionTest, VersionNamesAndHomesTooLongToFitAreNotFound) {
    // A name of 128 characters cannot be held, so the lesser version wins.
    registry(RegistryWorld()
                 .jre("1.5.0", home("150"))
                 .jre("1.6" + std::string(125, '9'), home("long-name")));
    launch_with("1.4.2");
    EXPECT_EQ(started_module(1), win("150") + "\\bin\\javaw.exe");

    // A home that would leave no room for \bin\javaw.exe: not found.
    registry(RegistryWorld().jre("1.6.0", "C:\\" + std::string(250, 'h')));
    Report report = launch_with("1.4.2");
    ASSERT_EQ(report.messages.size(), 1u);
    EXPECT_EQ(report.messages[0].text, "Cannot find Java 1.4.2");

    // A "JavaHome" whose bytes hold no NUL: not found. (A string value gets
    // a NUL from RegQueryValueExA whenever there is room, so the bytes come
    // as a binary value, whose type the launcher does not look at.)
    registry(RegistryWorld().raw_value("Java Runtime Environment\\1.6.0", "JavaHome", 3,
                                       windows_path(folder() / "150")));
    report = launch_with("1.4.2");
    ASSERT_EQ(report.messages.size(), 1u);
    EXPECT_EQ(report.messages[0].text, "Cannot find Java 1.4.2");

    // The same bytes with their NUL are a home like any other.
    registry(RegistryWorld().raw_value("Java Runtime Environment\\1.6.0", "JavaHome", 3,
                                       windows_path(folder() / "150") + std::string(1, '\0')));
    report = launch_with("1.4.2");
    EXPECT_TRUE(report.messages.empty());
    EXPECT_EQ(started_module(2), win("150") + "\\bin\\javaw.exe");
}

}  // namespace
}  // namespace rig
