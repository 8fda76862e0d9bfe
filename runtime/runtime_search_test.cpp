// The runtime search that CFG_RUNTIME_SEARCH lists, against the fake
// platform: every registry layout in both views and both roots, JAVA_HOME,
// PATH, versions as numbers, the width, and what a broken install leaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/config_ids.h"
#include "core/launch_state_fixture.h"
#include "core/text.h"
#include "platform/fake/fake_registry.h"
#include "platform/process.h"
#include "runtime/runtime_selection.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A path that starts with this prefix lies under HKEY_LOCAL_MACHINE in the 64-bit view; a path
// with no prefix, such as kJavaSoft + "JRE\\17.0.2", lies there in the 32-bit view. kHkcu serves
// both views of HKEY_CURRENT_USER.
const std::string kHklm64 = fake::kMachine64;
const std::string kHkcu = fake::kCurrentUser;
const std::string kJavaSoft = "SOFTWARE\\JavaSoft\\";

// A registry key (its path with the view's prefix) naming a home.
void key(const std::string& path, const std::string& value, const std::string& home) {
    fake::registry().set_string(path, value, home);
}

// Runs select_runtime over a fake machine that the test has filled first. Version bounds and the
// width are not set here: a test that wants them sets them before it calls select.
class RuntimeSearch : public LaunchFixture {
   protected:
    // The configured folder "jre" resolves to C:\Apps\jre, where no test installs a runtime, so
    // the bundled check fails and the search in `sources` is what gets tested.
    int select(const std::string& sources = "java_home,registry,path") {
        text::copy(g_state.launcher_path, "C:\\Apps\\demo.exe");
        // The index of the backslash before demo.exe, to be kept in step with the path above:
        // resolve_runtime_dir copies 7 + 1 bytes, "C:\Apps\", and appends "jre".
        g_state.last_backslash = 7;
        fake::set_config(CFG_RUNTIME_DIR, "jre");
        fake::set_config(CFG_RUNTIME_SEARCH, sources);
        g_state.config_module = platform::load_library("C:\\Apps\\demo.exe");
        // Cleared last, so that calls_of shows the calls of the selection alone and not those of
        // the set-up.
        fake::reset_call_log();
        return select_runtime();
    }
};

// One machine and the outcome expected of it. The test runs `build` in its own body, so the fake
// is filled then and not while the table is initialised.
struct World {
    const char* name;
    // Only the machine belongs here; the bounds and the width go in the fields below, which the
    // test turns into config entries.
    std::function<void()> build;
    const char* min;     // null: no entry
    const char* max;     // null: no entry
    const char* bits;    // null: no entry
    const char* chosen;  // runtime_home, or null when none is found
};

// The last argument puts the Java 8 runtime in the kit's jre folder. Two rows share these kits:
// with no upper bound 17.0.9 wins, while an upper bound of 1.8 shuts it out and leaves 1.8.0_392,
// which counts as an update of 1.8.
void javasoft_kits() {
    install_runtime("C:\\jdk8", 64, "1.8.0_392", true);
    install_runtime("C:\\jdk17", 64, "17.0.9");
    key(kHklm64 + kJavaSoft + "JDK\\17.0.9", "JavaHome", "C:\\jdk17");
    key(kHklm64 + kJavaSoft + "Java Development Kit\\1.8.0_392", "JavaHome", "C:\\jdk8");
}

// Each row changes as little as it can, so that one rule decides its outcome. Where several
// runtimes are installed, the losers are there to be chosen if that rule breaks.
const World kWorlds[] = {
    {"a JDK key in the 64-bit view only", javasoft_kits, "1.8", nullptr, nullptr, "C:\\jdk17"},
    {"a Java 8 kit is started through its jre folder", javasoft_kits, "1.8", "1.8", nullptr,
     "C:\\jdk8\\jre"},
    {"the same keys in the 32-bit view",
     [] {
         install_runtime("C:\\jre17", 32, "17.0.2");
         key(kJavaSoft + "JRE\\17.0.2", "JavaHome", "C:\\jre17");
     },
     "11", nullptr, nullptr, "C:\\jre17"},
    {"a vendor's MSI key with its trailing backslash",
     [] {
         // The home is expected without the backslash that ends the registry value, since
         // "\bin\javaw.exe" is appended to it later.
         install_runtime("C:\\Program Files\\Eclipse Adoptium\\jdk-17.0.9.9-hotspot", 64, "17.0.9");
         key(kHklm64 + "SOFTWARE\\Eclipse Adoptium\\JDK\\17.0.9.9\\hotspot\\MSI", "Path",
             "C:\\Program Files\\Eclipse Adoptium\\jdk-17.0.9.9-hotspot\\");
     },
     "17", nullptr, nullptr, "C:\\Program Files\\Eclipse Adoptium\\jdk-17.0.9.9-hotspot"},
    {"each vendor and flavour is read",
     [] {
         // 21.0.2 is above the upper bound of 17; of the two left, 17.0.1 is greater than 11.0.11.
         // The keys differ in vendor, in JDK or JRE, in flavour and in MSI or EXE.
         install_runtime("C:\\ms21", 64, "21.0.2");
         install_runtime("C:\\aoj11", 64, "11.0.11");
         install_runtime("C:\\ef17", 64, "17.0.1");
         key(kHklm64 + "SOFTWARE\\Microsoft\\JDK\\21.0.2.13\\hotspot\\MSI", "Path", "C:\\ms21");
         key(kHklm64 + "SOFTWARE\\AdoptOpenJDK\\JRE\\11.0.11.9\\openj9\\EXE", "Path", "C:\\aoj11");
         key(kHklm64 + "SOFTWARE\\Eclipse Foundation\\JDK\\17.0.1.12\\hotspot\\EXE", "Path",
             "C:\\ef17");
     },
     "11", "17", nullptr, "C:\\ef17"},
    {"Azul's key gives its version through the release file",
     [] {
         // The names zulu-17 and zulu-11 hold no full version, so the release files decide: 17.0.8
         // is above the bound of 11, and 11.0.20 is within it as an update of 11.
         install_runtime("C:\\zulu17", 64, "17.0.8");
         install_runtime("C:\\zulu11", 64, "11.0.20");
         key(kHklm64 + "SOFTWARE\\Azul Systems\\Zulu\\zulu-17", "InstallationPath", "C:\\zulu17");
         key(kHklm64 + "SOFTWARE\\Azul Systems\\Zulu\\zulu-11", "InstallationPath", "C:\\zulu11");
     },
     "11", "11", nullptr, "C:\\zulu11"},
    {"HKEY_CURRENT_USER is read after HKEY_LOCAL_MACHINE",
     [] {
         // The root walked later still wins here, because 21.0.1 is greater than 17.0.1; the order
         // of the walk decides only between equals.
         install_runtime("C:\\user21", 64, "21.0.1");
         install_runtime("C:\\machine17", 64, "17.0.1");
         key(kHkcu + kJavaSoft + "JDK\\21.0.1", "JavaHome", "C:\\user21");
         key(kHklm64 + kJavaSoft + "JDK\\17.0.1", "JavaHome", "C:\\machine17");
     },
     "17", nullptr, nullptr, "C:\\user21"},
    {"a stale key of a greater version is skipped",
     [] {
         // Nothing is installed at C:\removed21, so the greater 21.0.1 must fall out without
         // ending the search.
         install_runtime("C:\\jdk17", 64, "17.0.9");
         key(kHklm64 + kJavaSoft + "JDK\\21.0.1", "JavaHome", "C:\\removed21");
         key(kHklm64 + kJavaSoft + "JDK\\17.0.9", "JavaHome", "C:\\jdk17");
     },
     "11", nullptr, nullptr, "C:\\jdk17"},
    {"mixed names order as numbers, the pre-release never taken",
     [] {
         const char* names[] = {"1.8",    "1.8.0_392", "8.0.392.8", "17",
                                "17.0.1", "21.0.1+12", "22-ea"};
         int n = 0;
         for (const char* name : names) {
             const std::string home = "C:\\j" + std::to_string(n++);
             install_runtime(home, 64, "");  // no release file: the key's name alone
             key(kHklm64 + kJavaSoft + "JDK\\" + name, "JavaHome", home);
         }
     },
     "1.8", nullptr, nullptr, "C:\\j5"},
    {"a pre-release is never taken, with no bound either",
     [] {
         // Unlike a version that cannot be read, which is taken when there is no bound, a
         // pre-release is refused even then.
         install_runtime("C:\\ea", 64, "");
         key(kHklm64 + kJavaSoft + "JDK\\22-ea", "JavaHome", "C:\\ea");
     },
     nullptr, nullptr, nullptr, nullptr},
    {"a lower bound admits its own version",
     [] {
         install_runtime("C:\\jdk17", 64, "17.0.9");
         key(kHklm64 + kJavaSoft + "JDK\\17.0.9", "JavaHome", "C:\\jdk17");
     },
     "17.0.9", nullptr, nullptr, "C:\\jdk17"},
    {"an upper bound takes every update of its version",
     [] {
         // 21.0.5 passes a bound of 21 because only the elements that the bound names are held
         // against it; 22.0.1 does not pass. 17.0.10 is admitted too but is less than 21.0.5.
         install_runtime("C:\\a", 64, "");
         install_runtime("C:\\b", 64, "");
         install_runtime("C:\\c", 64, "");
         key(kHklm64 + kJavaSoft + "JDK\\21.0.5", "JavaHome", "C:\\a");
         key(kHklm64 + kJavaSoft + "JDK\\22.0.1", "JavaHome", "C:\\b");
         key(kHklm64 + kJavaSoft + "JDK\\17.0.10", "JavaHome", "C:\\c");
     },
     "9", "21", nullptr, "C:\\a"},
    {"a version that cannot be read is refused with a bound",
     [] {
         // Neither the key's name nor the release file gives a version, so nothing shows that the
         // bound of 1.8 is met.
         install_runtime("C:\\zulu", 64, "");
         key(kHklm64 + "SOFTWARE\\Azul Systems\\Zulu\\zulu-17", "InstallationPath", "C:\\zulu");
     },
     "1.8", nullptr, nullptr, nullptr},
    {"and taken without one",
     [] {
         // The same machine as in the row above; with no bound there is nothing for the unknown
         // version to fail.
         install_runtime("C:\\zulu", 64, "");
         key(kHklm64 + "SOFTWARE\\Azul Systems\\Zulu\\zulu-17", "InstallationPath", "C:\\zulu");
     },
     nullptr, nullptr, nullptr, "C:\\zulu"},
    {"64-bit is preferred at equal versions, whichever comes first",
     [] {
         // The 64-bit runtime is walked first here, so a later 32-bit one of equal version must
         // not replace it.
         install_runtime("C:\\x64", 64, "17.0.9");
         install_runtime("C:\\x86", 32, "17.0.9");
         key(kHklm64 + kJavaSoft + "JDK\\17.0.9", "JavaHome", "C:\\x64");
         key(kHkcu + kJavaSoft + "JDK\\17.0.9", "JavaHome", "C:\\x86");
         key(kJavaSoft + "JDK\\17.0.9", "JavaHome", "C:\\x86");
     },
     "17", nullptr, nullptr, "C:\\x64"},
    {"64-bit is preferred at equal versions when the 32-bit one is walked first",
     [] {
         // The key with no prefix is walked before HKEY_CURRENT_USER, so the 32-bit runtime is met
         // first and the 64-bit one must displace it.
         install_runtime("C:\\x64", 64, "17.0.9");
         install_runtime("C:\\x86", 32, "17.0.9");
         key(kJavaSoft + "JDK\\17.0.9", "JavaHome", "C:\\x86");
         key(kHkcu + kJavaSoft + "JDK\\17.0.9", "JavaHome", "C:\\x64");
     },
     "17", nullptr, nullptr, "C:\\x64"},
    // Of equal version and width the first walked stays: HKEY_LOCAL_MACHINE
    // before HKEY_CURRENT_USER, the 64-bit view before the 32-bit one, and
    // the JavaSoft keys before the vendors' and Azul's.
    {"of equal version and width the machine's key wins over the user's",
     [] {
         install_runtime("C:\\machine", 64, "17.0.9");
         install_runtime("C:\\user", 64, "17.0.9");
         // Added before the machine's key, so that the result comes from the order of the walk and
         // not from the order in which the keys were made.
         key(kHkcu + kJavaSoft + "JDK\\17.0.9", "JavaHome", "C:\\user");
         key(kHklm64 + kJavaSoft + "JDK\\17.0.9", "JavaHome", "C:\\machine");
     },
     "17", nullptr, nullptr, "C:\\machine"},
    {"and the JavaSoft key wins over a vendor's",
     [] {
         install_runtime("C:\\javasoft", 64, "17.0.9");
         install_runtime("C:\\vendor", 64, "17.0.9");
         key(kHklm64 + "SOFTWARE\\Eclipse Adoptium\\JDK\\17.0.9\\hotspot\\MSI", "Path",
             "C:\\vendor");
         key(kHklm64 + kJavaSoft + "JDK\\17.0.9", "JavaHome", "C:\\javasoft");
     },
     "17", nullptr, nullptr, "C:\\javasoft"},
    {"runtime_bits 32 admits the 32-bit runtime alone",
     [] {
         // The width is a condition and not a preference: 21.0.1 would win on its version but is
         // 64-bit, so 17.0.9 is taken.
         install_runtime("C:\\x64", 64, "21.0.1");
         install_runtime("C:\\x86", 32, "17.0.9");
         key(kHklm64 + kJavaSoft + "JDK\\21.0.1", "JavaHome", "C:\\x64");
         key(kJavaSoft + "JDK\\17.0.9", "JavaHome", "C:\\x86");
     },
     "17", nullptr, "32", "C:\\x86"},
    {"runtime_bits 64 refuses a greater 32-bit one",
     [] {
         install_runtime("C:\\x64", 64, "17.0.1");
         install_runtime("C:\\x86", 32, "21.0.1");
         key(kHklm64 + kJavaSoft + "JDK\\17.0.1", "JavaHome", "C:\\x64");
         key(kJavaSoft + "JDK\\21.0.1", "JavaHome", "C:\\x86");
     },
     "17", nullptr, "64", "C:\\x64"},
    {"a file that is no executable image is no runtime",
     [] {
         // The file exists under the right name and even begins with MZ, but it has no image
         // header to read a width from. Its presence alone must not make C:\fake a runtime.
         fake::files().add_file("C:\\fake\\bin\\javaw.exe", 500).content = "MZ not an image";
         key(kHklm64 + kJavaSoft + "JDK\\17.0.1", "JavaHome", "C:\\fake");
     },
     "17", nullptr, nullptr, nullptr},
    {"JAVA_HOME comes first and wins over a greater registered version",
     [] {
         // Versions are compared within one source only. 17.0.2 meets the bound of 11, so the
         // search ends at JAVA_HOME and 21.0.1 is never weighed against it.
         install_runtime("D:\\tools\\jdk17", 64, "17.0.2");
         install_runtime("C:\\jdk21", 64, "21.0.1");
         key(kHklm64 + kJavaSoft + "JDK\\21.0.1", "JavaHome", "C:\\jdk21");
         fake::files().environment["JAVA_HOME"] = "D:\\tools\\jdk17\\";
     },
     "11", nullptr, nullptr, "D:\\tools\\jdk17"},
    {"a JAVA_HOME too old passes to the registry",
     [] {
         // 1.8.0_392 is below the bound of 11, so JAVA_HOME yields nothing and the next source in
         // the list gets its turn.
         install_runtime("D:\\jdk8", 64, "1.8.0_392");
         install_runtime("C:\\jdk21", 64, "21.0.1");
         key(kHklm64 + kJavaSoft + "JDK\\21.0.1", "JavaHome", "C:\\jdk21");
         fake::files().environment["JAVA_HOME"] = "D:\\jdk8";
     },
     "11", nullptr, nullptr, "C:\\jdk21"},
    {"a relative JAVA_HOME is not read",
     [] {
         // A good runtime stands where "jdk17" would lead from C:\Apps, so the refusal comes from
         // the form of the value and not from a missing file.
         install_runtime("C:\\Apps\\jdk17", 64, "17.0.2");
         fake::files().environment["JAVA_HOME"] = "jdk17";
     },
     "11", nullptr, nullptr, nullptr},
    {"PATH: the parent of the first folder with a runtime",
     [] {
         // The folder javapath holds a javaw.exe, but its parent has no bin\javaw.exe and so is no
         // home. The empty item is skipped and 1.8.0_301 is too old. jdk17 is then the first that
         // fits, trailing backslash and all, and it ends the walk before the greater jdk21.
         fake::files().add_file("C:\\ProgramData\\Oracle\\Java\\javapath\\javaw.exe").content =
             pe_head(64);
         install_runtime("C:\\old", 64, "1.8.0_301", true);
         install_runtime("C:\\tools\\jdk17", 64, "17.0.4");
         install_runtime("C:\\tools\\jdk21", 64, "21.0.1");
         fake::files().environment["PATH"] =
             "C:\\Windows;C:\\ProgramData\\Oracle\\Java\\javapath;;C:\\old\\jre\\bin;"
             "C:\\tools\\jdk17\\bin\\;C:\\tools\\jdk21\\bin";
     },
     "11", nullptr, nullptr, "C:\\tools\\jdk17"},
};

class RuntimeSearchWorlds : public RuntimeSearch, public ::testing::WithParamInterface<World> {};

TEST_P(RuntimeSearchWorlds, ChoosesTheRuntimeItShould) {
    const World& world = GetParam();
    world.build();
    // A null leaves the entry out altogether. For the lower bound that is no error here, because
    // select_runtime demands one only when no sources are listed.
    if (world.min) fake::set_config(CFG_MIN_VERSION, world.min);
    if (world.max) fake::set_config(CFG_MAX_VERSION, world.max);
    if (world.bits) fake::set_config(CFG_RUNTIME_BITS, world.bits);
    const int found = select();
    if (world.chosen) {
        EXPECT_EQ(found, 1);
        EXPECT_STREQ(g_state.runtime_home, world.chosen);
        EXPECT_THAT(boxes(), IsEmpty());
        // The status of the executable that will start, for the private copy.
        const fake::Entry* exe = fake::files().find(std::string(world.chosen) + "\\bin\\javaw.exe");
        // Stops the test before the entry is dereferenced. For a Java 8 kit `chosen` already ends
        // in \jre, so this finds the file in the kit's jre\bin.
        ASSERT_NE(exe, nullptr);
        EXPECT_EQ(g_state.runtime_exe_status.size, exe->size);
    } else {
        EXPECT_EQ(found, 0);
        // Built as report_not_found builds it: a lower bound of 1.8 gives "Cannot find Java 1.8",
        // and with no bound the text ends after the space.
        std::string message = std::string("Cannot find Java ") + (world.min ? world.min : "");
        if (world.max) message += std::string(" - ") + world.max;
        EXPECT_THAT(boxes(), ElementsAre("[corvanel] " + message));
        EXPECT_EQ(fake::shell().executed.size(), 1u);
    }
    // Every open names a view.
    for (const std::string& open : fake::calls_of("reg_open_key")) {
        // 0x109 goes with the 64-bit view and 0x209 with the 32-bit one. An open that named
        // neither would read whichever view Windows gives a process of the launcher's own width.
        EXPECT_TRUE(open.ends_with(" 0x109") || open.ends_with(" 0x209")) << open;
    }
}

INSTANTIATE_TEST_SUITE_P(, RuntimeSearchWorlds, ::testing::ValuesIn(kWorlds), [](const auto& info) {
    std::string name;
    for (const char c : std::string(info.param.name)) {
        // GoogleTest takes only letters, digits and underscores in a test's name, so the rest is
        // dropped: "and taken without one" becomes "andtakenwithoutone". Two rows must therefore
        // differ in more than spaces and punctuation, as duplicate names are refused. The cast is
        // needed because isalnum is undefined for a negative char.
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    }
    return name;
});

// A home named relative to a current folder (whoever starts the launcher
// chooses that folder) is passed over, from JAVA_HOME, PATH or a registry
// value alike, though a runtime is there: the current folder is C:\Apps, on
// drive C:. A UNC path names no current folder and is taken; the device
// forms are not, though the fake finds the runtime under them.
TEST_F(RuntimeSearch, AHomeThatDependsOnTheCurrentFolderIsPassedOver) {
    struct Place {
        const char* home;      // as JAVA_HOME, PATH (with \bin) and a registry value give it
        const char* runtime;   // where the runtime is, the home resolved
        bool taken;
    };
    // The refused forms lean on the current folder or the current drive, or are device paths. The
    // last two rows are absolute paths in another spelling, with a forward slash or a small drive
    // letter.
    const Place places[] = {
        {".\\x", "C:\\Apps\\x", false},
        {"x", "C:\\Apps\\x", false},
        {"..\\Apps\\x", "C:\\Apps\\x", false},
        {"C:x", "C:\\Apps\\x", false},
        {"\\x", "C:\\x", false},
        {"/x", "C:\\x", false},
        {"\\\\?\\C:\\x", "\\\\?\\C:\\x", false},
        {"\\\\.\\C:\\x", "\\\\.\\C:\\x", false},
        {"\\\\server\\share\\x", "\\\\server\\share\\x", true},
        {"C:/x", "C:\\x", true},
        {"c:\\x", "C:\\x", true},
    };
    const char* const sources[] = {"java_home", "path", "registry"};
    for (const Place& place : places) {
        for (const char* source : sources) {
            SCOPED_TRACE(std::string(place.home) + " from " + source);
            // All 33 rounds, 11 places by 3 sources, run inside one test, so a JAVA_HOME or a key
            // from the round before would otherwise still be there.
            fake::reset();
            reset_launch_state();
            install_runtime(place.runtime, 64, "17.0.2");
            // Proves that the runtime is where the home would resolve to, so that a result of 0
            // can only mean that the home was refused.
            ASSERT_NE(fake::files().find(std::string(place.runtime) + "\\bin\\javaw.exe"),
                      nullptr);
            if (source[0] == 'j') fake::files().environment["JAVA_HOME"] = place.home;
            if (source[0] == 'p') {
                fake::files().environment["PATH"] = std::string(place.home) + "\\bin";
            }
            if (source[0] == 'r') key(kHklm64 + kJavaSoft + "JDK\\17.0.2", "JavaHome", place.home);
            fake::set_config(CFG_MIN_VERSION, "11");
            const int found = select(source);
            EXPECT_EQ(found, place.taken ? 1 : 0);
            if (place.taken) {
                // The home is kept as it was written: "C:/x" stays so and is not rewritten to
                // "C:\x".
                EXPECT_STREQ(g_state.runtime_home, place.home);
            }
            // Nothing of a refused home was even read.
            for (const std::string& read : fake::calls_of("read_file_head")) {
                EXPECT_TRUE(place.taken) << read;
            }
        }
    }
}

TEST_F(RuntimeSearch, ReadsTheRootsAndViewsInOrderAndEverySubkey) {
    install_runtime("C:\\jdk", 64, "17.0.1");
    key(kHklm64 + kJavaSoft + "JDK\\17.0.1", "JavaHome", "C:\\jdk");
    key(kHklm64 + kJavaSoft + "JDK\\CurrentVersion", "JavaHome", "C:\\nothing");
    // This value and the subkey of the same name above both point away from 17.0.1; neither may
    // steer the choice.
    fake::registry().set_string(kHklm64 + kJavaSoft + "JDK", "CurrentVersion", "9");
    ASSERT_EQ(select("registry"), 1);
    std::vector<std::string> javasoft;
    for (const std::string& open : fake::calls_of("reg_open_key")) {
        // Takes the opens of the JavaSoft key itself and leaves out the deeper ones, such as
        // JavaSoft\JDK, so that the order of roots and views stands alone.
        if (open.ends_with("JavaSoft 0x109") || open.ends_with("JavaSoft 0x209")) {
            javasoft.push_back(open);
        }
    }
    // Once in the round's look, once in its take.
    const std::vector<std::string> order = {"reg_open_key " + kHklm64 + "SOFTWARE\\JavaSoft 0x109",
                                            "reg_open_key SOFTWARE\\JavaSoft 0x209",
                                            "reg_open_key " + kHkcu + "SOFTWARE\\JavaSoft 0x109",
                                            "reg_open_key " + kHkcu + "SOFTWARE\\JavaSoft 0x209"};
    // 17.0.1 is the greatest version and is usable, so one round is enough: four opens to look and
    // the same four to take.
    std::vector<std::string> twice = order;
    twice.insert(twice.end(), order.begin(), order.end());
    EXPECT_EQ(javasoft, twice);
    // Both subkeys are opened: no CurrentVersion is trusted.
    EXPECT_THAT(fake::calls_of("reg_open_key"),
                ::testing::Contains(::testing::HasSubstr("JDK\\CurrentVersion 0x109")));
    EXPECT_STREQ(g_state.runtime_home, "C:\\jdk");
}

TEST_F(RuntimeSearch, KeysThatCannotWinAreNotOpened) {
    install_runtime("C:\\jdk21", 64, "21.0.1");
    install_runtime("C:\\jdk17", 64, "17.0.1");
    key(kHklm64 + kJavaSoft + "JDK\\21.0.1", "JavaHome", "C:\\jdk21");
    key(kHklm64 + kJavaSoft + "JDK\\17.0.1", "JavaHome", "C:\\jdk17");  // below the best
    key(kHklm64 + kJavaSoft + "JDK\\22.0.1", "JavaHome", "C:\\jdk22");  // above the bound
    key(kHklm64 + kJavaSoft + "JDK\\21", "JavaHome", "C:\\jdk21");      // no full version
    fake::set_config(CFG_MAX_VERSION, "21");
    ASSERT_EQ(select("registry"), 1);
    EXPECT_STREQ(g_state.runtime_home, "C:\\jdk21");
    std::vector<std::string> versions;
    for (const std::string& open : fake::calls_of("reg_open_key")) {
        const size_t at = open.find("JDK\\");
        // Skips the four characters of "JDK\" and keeps the name with its view, as in "21.0.1
        // 0x109". The open of the JDK key itself has no backslash after JDK and is not counted.
        if (at != std::string::npos) versions.push_back(open.substr(at + 4));
    }
    // 22.0.1 and 17.0.1 are ruled out by their names alone. "21" has to be opened, since only its
    // home can tell the full version. The exact list also shows that each key is opened once.
    EXPECT_THAT(versions, ElementsAre("21.0.1 0x109", "21 0x109"));
}

// Keys left behind by uninstalls above the runtime that is there: each
// round opens only the keys of the greatest version that could still win
// (21.0.3.9, a vendor's fourth element, is above 21.0.3), the first also
// the key that names no full version, until one is usable; 11.0.2 is never
// opened.
TEST_F(RuntimeSearch, StaleKeysAreOpenedOneVersionAtATimeFromTheGreatest) {
    install_runtime("C:\\jdk17", 64, "17.0.1");
    install_runtime("C:\\zulu11", 64, "11.0.21");
    key(kHklm64 + kJavaSoft + "JDK\\17.0.1", "JavaHome", "C:\\jdk17");
    key(kHklm64 + kJavaSoft + "JDK\\21.0.3", "JavaHome", "C:\\gone21");
    key(kHklm64 + kJavaSoft + "JDK\\11.0.2", "JavaHome", "C:\\gone11");
    key(kJavaSoft + "JRE\\21.0.2", "JavaHome", "C:\\gone21a");
    key(kHklm64 + "SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.3.9\\hotspot\\MSI", "Path",
        "C:\\gone21b\\");
    key(kHklm64 + "SOFTWARE\\Azul Systems\\Zulu\\zulu-11", "InstallationPath", "C:\\zulu11");
    ASSERT_EQ(select("registry"), 1);
    EXPECT_STREQ(g_state.runtime_home, "C:\\jdk17");
    std::vector<std::string> opened;
    for (const std::string& open : fake::calls_of("reg_open_key")) {
        const size_t at = open.find_last_of('\\');
        // The space is searched for from the last backslash on, because names such as "Eclipse
        // Adoptium" hold spaces of their own. Opens of hotspot or MSI give a name that starts with
        // neither a digit nor zulu and are dropped below.
        const std::string name = open.substr(at + 1, open.find(' ', at) - at - 1);
        if (std::isdigit(static_cast<unsigned char>(name[0])) || name.starts_with("zulu")) {
            opened.push_back(name);
        }
    }
    EXPECT_THAT(opened, ElementsAre("21.0.3.9", "zulu-11", "21.0.3", "21.0.2", "17.0.1"));
}

TEST_F(RuntimeSearch, TheFirstSourceWithARuntimeWinsInTheListedOrder) {
    install_runtime("C:\\registered", 64, "21.0.1");
    key(kHklm64 + kJavaSoft + "JDK\\21.0.1", "JavaHome", "C:\\registered");
    install_runtime("C:\\onpath", 64, "17.0.1");
    fake::files().environment["PATH"] = "C:\\onpath\\bin";
    fake::set_config(CFG_MIN_VERSION, "11");
    ASSERT_EQ(select("path,registry"), 1);
    EXPECT_STREQ(g_state.runtime_home, "C:\\onpath");
    // PATH gave 17.0.1, so the registry is not even opened, though it holds the greater 21.0.1.
    EXPECT_THAT(fake::calls_of("reg_open_key"), IsEmpty());
    // An item that starts with no source's letter is passed over.
    fake::reset();
    reset_launch_state();
    install_runtime("C:\\registered", 64, "21.0.1");
    key(kHklm64 + kJavaSoft + "JDK\\21.0.1", "JavaHome", "C:\\registered");
    // Neither "unknown" nor the empty item between the commas may stop the list or be taken for
    // another source; that no environment variable is read shows the latter.
    ASSERT_EQ(select("unknown,,registry"), 1);
    EXPECT_STREQ(g_state.runtime_home, "C:\\registered");
    EXPECT_THAT(fake::calls_of("get_environment_variable"), IsEmpty());
}

TEST_F(RuntimeSearch, NoLowerBoundIsNeededAndABadBoundFindsNothing) {
    install_runtime("C:\\jdk", 64, "17.0.1");
    key(kHklm64 + kJavaSoft + "JDK\\17.0.1", "JavaHome", "C:\\jdk");
    ASSERT_EQ(select(), 1);  // no CFG_MIN_VERSION at all
    EXPECT_STREQ(g_state.runtime_home, "C:\\jdk");

    // The installed 17.0.1 would satisfy "17-ea" if it were read as plain 17, so finding nothing
    // shows that the whole bound is refused.
    for (const char* bound : {"seventeen", "17-ea", "1..7"}) {
        SCOPED_TRACE(bound);
        fake::reset();
        reset_launch_state();
        install_runtime("C:\\jdk", 64, "17.0.1");
        key(kHklm64 + kJavaSoft + "JDK\\17.0.1", "JavaHome", "C:\\jdk");
        fake::set_config(CFG_MIN_VERSION, bound);
        EXPECT_EQ(select(), 0);
        EXPECT_THAT(boxes(), ElementsAre(std::string("[corvanel] Cannot find Java ") + bound));
        // The bound is judged before the search starts, so a bad one costs no registry access.
        EXPECT_THAT(fake::calls_of("reg_open_key"), IsEmpty());
    }
}

TEST_F(RuntimeSearch, LimitsHaveTheirOutcome) {
    // A home that leaves no room for \jre\bin\javaw.exe, a PATH too long to
    // read whole, and a release file whose version lies past its first
    // 1023 bytes: each is not a runtime, and the search goes on.
    install_runtime("C:\\jdk", 64, "17.0.1");
    // 243 characters: "\bin\javaw.exe" brings it to 257, but "\jre" adds four more, and 261 is
    // past the 260 of a Windows path.
    const std::string deep = "C:\\" + std::string(240, 'd');
    key(kHklm64 + kJavaSoft + "JDK\\21.0.1", "JavaHome", deep);
    install_runtime("C:\\late", 64, "");
    // The 1010 marks and the line break fill 1011 bytes, so the first 1023 end right after
    // JAVA_VERSION and the value is cut off. If 25 were read it would beat 17.0.1; unread, it
    // cannot meet the bound of 17.
    fake::files().add_file("C:\\late\\release").content =
        std::string(1010, '#') + "\nJAVA_VERSION=\"25\"\n";
    key(kHklm64 + "SOFTWARE\\Azul Systems\\Zulu\\zulu-25", "InstallationPath", "C:\\late");
    key(kHklm64 + kJavaSoft + "JDK\\17.0.1", "JavaHome", "C:\\jdk");
    // Longer than the 32,767 characters that Windows allows an environment variable. PATH is
    // listed first below, so its failure has to pass on to the registry.
    fake::files().environment["PATH"] = std::string(40000, 'p');
    fake::set_config(CFG_MIN_VERSION, "17");
    ASSERT_EQ(select("path,registry"), 1);
    EXPECT_STREQ(g_state.runtime_home, "C:\\jdk");
}

}  // namespace
