// The runtime search that entry 114 lists, under Wine in a 64-bit prefix:
// the registry layouts of the common installers in both views and both
// roots, JAVA_HOME, PATH, versions as numbers, the width of the 32-bit and
// 64-bit stand-ins, and the search of old when the entry is absent.
#include <functional>
#include <string>
#include <vector>

#include "tests/wine/launch_fixture.h"
#include "tests/rig/wine_session.h"

namespace rig {
namespace {

// The helpers are public because the world lambdas call them through a SearchTest&, and a test
// derived from the fixture may not reach protected members through a reference to its base.
class SearchTest : public LaunchTest64 {
   public:
    // A runtime home in the test's folder: the stand-in of that width in
    // bin\ (in jre\bin\ for a Java 8 kit) and, unless empty, a release file.
    std::string home(const std::string& name, int bits, const std::string& release = {},
                     bool java8_kit = false) {
        install_standin(java8_kit ? folder() / name / "jre" : folder() / name, bits);
        if (!release.empty()) {
            write_file(folder() / name / "release",
                       "IMPLEMENTOR=\"Rig\"\nJAVA_VERSION=\"" + release + "\"\n");
        }
        return win(name);
    }
    // The Windows path of a folder in the test's folder.
    std::string path(const std::string& name) const { return win(name); }
};

// A row ends in one of two ways: with `started` set, the module and `bits` are checked and no
// message may appear; with `started` null, `message` is checked and `bits` is not read.
struct Case {
    const char* name;
    // Lays out the homes (through the test) and gives the registry world.
    std::function<ViewWorld(SearchTest&)> world;
    std::map<uint16_t, std::string> entries;  // besides 101, which names a missing bundled runtime
    // A value that begins with '@' is resolved in the test's folder; others are passed as they
    // stand, which lets a row give a relative path.
    std::map<std::string, std::string> environment;
    const char* started;  // the executable below the test's folder, or null
    uint32_t bits;
    const char* message;  // when nothing starts
};

}  // namespace

// Each world is one launch; the table runs in one test so that the prefix's
// registry is written once per world.
TEST_F(SearchTest, EachWorldStartsTheRuntimeItShould) {
    const std::string all = "java_home,registry,path";
    const std::vector<Case> cases = {
        {"a JDK 17 key in the 64-bit view only",
         [](SearchTest& t) {
             return ViewWorld().key("64", "JavaSoft\\JDK\\17.0.9", "JavaHome", t.home("jdk17", 64));
         },
         {{114, all}, {102, "11"}},
         {},
         "jdk17\\bin\\javaw.exe",
         64,
         nullptr},
        {"a JDK 8 kit in the 32-bit view, through its jre folder",
         [](SearchTest& t) {
             // Both bounds are 1.8, so 1.8.0_392 has to count as within an upper bound of 1.8,
             // while the greater 17.0.9 falls outside it.
             return ViewWorld()
                 .key("32", "JavaSoft\\Java Development Kit\\1.8.0_392", "JavaHome",
                      t.home("jdk8", 32, "1.8.0_392", true))
                 .key("64", "JavaSoft\\JDK\\17.0.9", "JavaHome", t.home("jdk17", 64));
         },
         {{114, all}, {102, "1.8"}, {103, "1.8"}},
         {},
         "jdk8\\jre\\bin\\javaw.exe",
         32,
         nullptr},
        {"each vendor's layout: Eclipse Adoptium's MSI key with its trailing backslash",
         [](SearchTest& t) {
             // Bounds of 17 and 17 rule out 21.0.2 and 11.0.11; of the two left, 17.0.9 beats
             // 17.0.1. The backslash added to the home must not show up doubled in the path of the
             // started module.
             return ViewWorld()
                 .key("64", "Eclipse Adoptium\\JDK\\17.0.9.9\\hotspot\\MSI", "Path",
                      t.home("temurin17", 64, "17.0.9") + "\\")
                 .key("64", "Microsoft\\JDK\\21.0.2.13\\hotspot\\MSI", "Path",
                      t.home("ms21", 64, "21.0.2"))
                 .key("32", "Eclipse Foundation\\JRE\\17.0.1.12\\hotspot\\EXE", "Path",
                      t.home("ef17", 32, "17.0.1"))
                 .key("64", "AdoptOpenJDK\\JDK\\11.0.11.9\\openj9\\EXE", "Path",
                      t.home("aoj11", 64, "11.0.11"));
         },
         {{114, "registry"}, {102, "17"}, {103, "17"}},
         {},
         "temurin17\\bin\\javaw.exe",
         64,
         nullptr},
        {"Microsoft's",
         [](SearchTest& t) {
             // This key lost to another in the row above. Alone in its world, it shows that its
             // layout is read at all; the next two rows do the same for theirs.
             return ViewWorld().key("64", "Microsoft\\JDK\\21.0.2.13\\hotspot\\MSI", "Path",
                                    t.home("ms21", 64, "21.0.2"));
         },
         {{114, "registry"}, {102, "21"}},
         {},
         "ms21\\bin\\javaw.exe",
         64,
         nullptr},
        {"AdoptOpenJDK's OpenJ9 EXE key",
         [](SearchTest& t) {
             return ViewWorld().key("64", "AdoptOpenJDK\\JDK\\11.0.11.9\\openj9\\EXE", "Path",
                                    t.home("aoj11", 64, "11.0.11"));
         },
         {{114, "registry"}, {102, "11"}},
         {},
         "aoj11\\bin\\javaw.exe",
         64,
         nullptr},
        {"Eclipse Foundation's in the 32-bit view",
         [](SearchTest& t) {
             return ViewWorld().key("32", "Eclipse Foundation\\JRE\\17.0.1.12\\hotspot\\EXE",
                                    "Path", t.home("ef17", 32, "17.0.1"));
         },
         {{114, "registry"}, {102, "17"}},
         {},
         "ef17\\bin\\javaw.exe",
         32,
         nullptr},
        {"Azul's key below HKEY_CURRENT_USER, its version from the release file",
         [](SearchTest& t) {
             // The key name says only 17, the release file 17.0.8. The 64-bit view offers an
             // acceptable 11.0.2 as well, so the user's key has to compete on version and not
             // merely fill a gap.
             return ViewWorld()
                 .key("user", "Azul Systems\\Zulu\\zulu-17", "InstallationPath",
                      t.home("zulu17", 64, "17.0.8"))
                 .key("64", "JavaSoft\\JDK\\11.0.2", "JavaHome", t.home("jdk11", 64));
         },
         {{114, "registry"}, {102, "11"}},
         {},
         "zulu17\\bin\\javaw.exe",
         64,
         nullptr},
        {"a stale key of a greater version is passed over",
         [](SearchTest& t) {
             // path() only composes a name and creates no folder, so the key for 21.0.1 leads
             // nowhere and the search must go on to 17.0.9.
             return ViewWorld()
                 .key("64", "JavaSoft\\JDK\\21.0.1", "JavaHome", t.path("uninstalled"))
                 .key("64", "JavaSoft\\JDK\\17.0.9", "JavaHome", t.home("jdk17", 64));
         },
         {{114, all}, {102, "11"}},
         {},
         "jdk17\\bin\\javaw.exe",
         64,
         nullptr},
        {"mixed names order as numbers; 22-ea is never taken",
         [](SearchTest& t) {
             ViewWorld world;
             for (const char* name :
                  {"1.8", "1.8.0_392", "8.0.392.8", "17", "17.0.1", "21.0.1+12", "22-ea"}) {
                 std::string folder = std::string("v") + name;
                 // Only the folder name loses its '+'; the key keeps 21.0.1+12, and the expected
                 // path therefore reads v21.0.1-12.
                 for (char& c : folder)
                     if (c == '+') c = '-';
                 world.key("64", std::string("JavaSoft\\JDK\\") + name, "JavaHome",
                           t.home(folder, 64));
             }
             return world;
         },
         {{114, all}, {102, "1.8"}},
         {},
         "v21.0.1-12\\bin\\javaw.exe",
         64,
         nullptr},
        {"an upper bound of 17 takes 17.0.1 and not the bare 17 without a release file",
         [](SearchTest& t) {
             return ViewWorld()
                 .key("64", "JavaSoft\\JDK\\17", "JavaHome", t.home("bare17", 64))
                 .key("64", "JavaSoft\\JDK\\17.0.1", "JavaHome", t.home("v17.0.1", 64))
                 .key("64", "JavaSoft\\JDK\\21.0.1", "JavaHome", t.home("v21", 64));
         },
         {{114, all}, {102, "9"}, {103, "17"}},
         {},
         "v17.0.1\\bin\\javaw.exe",
         64,
         nullptr},
        {"runtime_bits 32 takes the lesser 32-bit runtime",
         [](SearchTest& t) {
             // Both versions meet the lower bound of 17, so the width asked for in entry 115 is
             // all that keeps 21.0.1 from winning.
             return ViewWorld()
                 .key("64", "JavaSoft\\JDK\\21.0.1", "JavaHome", t.home("x64", 64))
                 .key("32", "JavaSoft\\JRE\\17.0.9", "JavaHome", t.home("x86", 32));
         },
         {{114, all}, {102, "17"}, {115, "32"}},
         {},
         "x86\\bin\\javaw.exe",
         32,
         nullptr},
        {"at equal versions the 64-bit one, though the 32-bit view says the same",
         [](SearchTest& t) {
             return ViewWorld()
                 .key("32", "JavaSoft\\JRE\\17.0.9", "JavaHome", t.home("x86", 32))
                 .key("64", "JavaSoft\\JRE\\17.0.9", "JavaHome", t.home("x64", 64));
         },
         {{114, all}, {102, "17"}},
         {},
         "x64\\bin\\javaw.exe",
         64,
         nullptr},
        {"JAVA_HOME comes first",
         [](SearchTest& t) {
             // No key names own17, so it can be found through JAVA_HOME alone. It wins over the
             // registry's greater 21.0.1: the order of the places searched counts before the
             // version.
             t.home("own17", 64, "17.0.2");
             return ViewWorld().key("64", "JavaSoft\\JDK\\21.0.1", "JavaHome", t.home("v21", 64));
         },
         {{114, all}, {102, "11"}},
         {{"JAVA_HOME", "@own17"}},
         "own17\\bin\\javaw.exe",
         64,
         nullptr},
        {"PATH: the parent of the folder holding javaw.exe",
         [](SearchTest& t) {
             // Wine puts the entries of WINEPATH in front of the Windows PATH, which is how the
             // row reaches the variable the launcher searches.
             t.home("onpath", 32, "11.0.2");
             return ViewWorld();
         },
         {{114, "path"}, {102, "11"}},
         {{"WINEPATH", "@onpath\\bin"}},
         "onpath\\bin\\javaw.exe",
         32,
         nullptr},
        {"relative PATH entries and JAVA_HOME are passed over, though the current folder holds "
         "the runtime they name",
         [](SearchTest& t) {
             // The runtime exists and its 17.0.2 would satisfy the lower bound of 11, so a
             // launcher that followed any of these relative paths would start it and fail the row.
             t.home("cur", 64, "17.0.2");
             return ViewWorld();
         },
         {{114, all}, {102, "11"}},
         {{"JAVA_HOME", "cur"}, {"WINEPATH", ".\\cur\\bin;cur\\bin"}},
         nullptr,
         0,
         "Cannot find Java 11"},
        {"nothing acceptable: the message of old",
         [](SearchTest& t) {
             return ViewWorld().key("64", "JavaSoft\\JDK\\11.0.2", "JavaHome", t.home("jdk11", 64));
         },
         {{114, all}, {102, "17"}, {103, "21"}},
         {},
         nullptr,
         0,
         "Cannot find Java 17 - 21"},
        {"without entry 114 the keys of old in byte order: 9 beats 11, views not read",
         [](SearchTest& t) {
             // In byte order '9' is above '1', so 9 is taken. 11 passes the lower bound 1.4.2 too,
             // as its second '1' sorts above '.', and loses by the order alone.
             return ViewWorld()
                 .key("32", "JavaSoft\\Java Runtime Environment\\9", "JavaHome", t.home("jre9", 32))
                 .key("32", "JavaSoft\\Java Runtime Environment\\11", "JavaHome",
                      t.home("jre11", 32))
                 .key("64", "JavaSoft\\Java Runtime Environment\\21", "JavaHome",
                      t.home("jre21", 64));
         },
         {{102, "1.4.2"}},
         {},
         "jre9\\bin\\javaw.exe",
         32,
         nullptr},
    };
    // Starts add up over the whole table, so this counts the rows that started a runtime, and the
    // newest record belongs to the current row.
    size_t started = 0;
    int launchers = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The world is built here, not when the table is made: its homes must be on disk and its
        // keys must replace the last row's before the launcher runs.
        registry(c.world(*this));
        std::map<uint16_t, std::string> entries = c.entries;
        // Set after the row's own entries, so it holds for each row. No row may call a home "jre",
        // or the launcher would find a bundled runtime and skip the search.
        entries[CFG_RUNTIME_DIR] = "jre";
        std::map<std::string, std::string> environment;
        // For example, "@onpath\\bin" becomes the full Windows path of onpath\bin, while
        // ".\\cur\\bin;cur\\bin" goes through untouched.
        for (const auto& [name, value] : c.environment) {
            environment[name] = value[0] == '@' ? win(value.substr(1)) : value;
        }
        fs::path exe =
            launcher(folder() / ("demo" + std::to_string(++launchers) + ".exe"), entries);
        Report report = launch(exe, "arg", {}, environment);
        if (c.started == nullptr) {
            ASSERT_EQ(report.messages.size(), 1u);
            EXPECT_EQ(report.messages[0].text, c.message);
            EXPECT_EQ(report.exit_status, 1u);
            continue;
        }
        // The text is streamed only when the check fails, that is when a message exists, so
        // messages[0] is not read from an empty list.
        EXPECT_TRUE(report.messages.empty()) << report.messages[0].text;
        auto starts = runtime_starts(++started);
        ASSERT_EQ(starts.size(), started);
        EXPECT_EQ(starts.back().module, win(c.started));
        EXPECT_EQ(starts.back().bits, c.bits);
    }
}

}  // namespace rig
