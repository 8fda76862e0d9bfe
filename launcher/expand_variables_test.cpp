// Variables in the packed options, arguments and working folder, through
// whole launches: the child's recorded command line and folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config/config_ids.h"
#include "launcher/launch_fixture.h"

namespace {

using testing::ElementsAre;

// Ends in a blank, while kJar has none at either end, so the expected texts below add the blanks
// around kJar themselves.
const std::string kJavaw = "\"C:\\Apps\\jre\\bin\\javaw.exe\" ";
const std::string kJar = "-jar \"C:\\Apps\\demo.exe\"";
const char kTooLong[] = "[corvanel] Cannot start the application: the command line is too long.";

// One launch of the options table. runtime_args is the text expected between kJavaw and the user's
// own arguments, with kJar already in its place.
struct ExpandCase {
    const char* name;
    std::optional<std::string> expand;  // CFG_EXPAND_VARIABLES; nullopt: missing
    std::string options;                // CFG_RUNTIME_OPTIONS
    std::string arguments;              // CFG_APP_ARGUMENTS
    std::string runtime_args;           // what the child gets after the runtime
};

// Launches with a bundled runtime and two known variables. The tests call world() once per case,
// before they set anything of their own.
class Expansion : public LaunchFixture {
   protected:
    void world(const std::optional<std::string>& expand) {
        // gtest has already run SetUp once for the test; running it again keeps one row's entries
        // and variables out of the next, since a row with nullopt relies on the entry being
        // missing.
        SetUp();
        bundle_runtime();
        fake::set_config(CFG_RUNTIME_DIR, "jre");
        if (expand) fake::set_config(CFG_EXPAND_VARIABLES, *expand);
        fake::files().environment["DATA"] = "C:\\Users\\ann\\Data";
        // Stored in mixed case on purpose: the rows ask for it as %Mem% and as %MEM%, and both
        // must give 512m.
        fake::files().environment["Mem"] = "512m";
    }
};

TEST_F(Expansion, TableOfOptionsAndArguments) {
    // The two sides of the name limit: the lookup copies the name into a buffer that also needs
    // room for its terminating zero, so 127 bytes fit and 128 do not.
    const std::string long_name(127, 'N');
    const std::string too_long_name(128, 'N');
    // Percent signs pair from left to right. %%%Mem%%% is %%, %Mem%, %%, hence %512m%; %%Mem%% is
    // %%, the letters Mem, %%, hence %Mem%. In "-Dp=50% -Dq=%" the two signs do pair, around the
    // unset name " -Dq=", so the text stays; a%b has no closing sign at all. The 128-byte name
    // takes its closing sign with it, so the Mem% after it is plain text and no 512m appears.
    const ExpandCase cases[] = {
        {"a file without the entry keeps its texts", std::nullopt, "-Xmx%Mem% -Dd=%DATA%",
         "%EXEDIR%", "-Xmx%Mem% -Dd=%DATA% " + kJar + " %EXEDIR%"},
        {"expand_variables off keeps them too", "false", "-Xmx%Mem%", "%%",
         "-Xmx%Mem% " + kJar + " %%"},
        {"variables, in any letter case", "true", "-Xmx%MEM% -Dd=%data%\\x", "--home %DATA%",
         "-Xmx512m -Dd=C:\\Users\\ann\\Data\\x " + kJar + " --home C:\\Users\\ann\\Data"},
        {"the launcher's folder and file", "TRUE", "-Dd=%EXEDIR%\\lib", "%ExeFile% %exedir%",
         "-Dd=C:\\Apps\\lib " + kJar + " C:\\Apps\\demo.exe C:\\Apps"},
        {"an unset variable stays as written", "true", "-Dx=%NOPE%-%Mem%", "%NOPE%",
         "-Dx=%NOPE%-512m " + kJar + " %NOPE%"},
        {"%% is one %, also before a name", "true", "-Dp=100%% -Dq=%%Mem%%", "%%%Mem%%%",
         "-Dp=100% -Dq=%Mem% " + kJar + " %512m%"},
        {"a % without its closing one stays", "true", "-Dp=50% -Dq=%", "a%b",
         "-Dp=50% -Dq=% " + kJar + " a%b"},
        {"a name of 127 bytes is looked up, one of 128 is not", "true", "%" + long_name + "%",
         "%" + too_long_name + "%Mem%",
         "long " + kJar + " %" + too_long_name + "%Mem%"},
    };
    for (const ExpandCase& c : cases) {
        world(c.expand);
        fake::files().environment[long_name] = "long";
        // Set so that a lookup of the long name would show up in the command line as "never".
        fake::files().environment[too_long_name] = "never";
        fake::set_config(CFG_RUNTIME_OPTIONS, c.options);
        fake::set_config(CFG_APP_ARGUMENTS, c.arguments);
        EXPECT_EQ(launch("\"C:\\Apps\\demo.exe\" %DATA% %%"), 0u) << c.name;
        // The user's own arguments are never expanded.
        EXPECT_EQ(only_child().command_line, kJavaw + c.runtime_args + " %DATA% %%") << c.name;
    }
}

// A result that would not fit the child's command line is the command
// line's message and status 1, whichever text overflows; one unit less fits.
// So is one past the runtime arguments' buffer itself.
TEST_F(Expansion, AResultThatDoesNotFitIsTheCommandLineMessage) {
    // The 32,766 units of the child's command line hold the quoted runtime
    // and its blank, the expanded text, a blank and -jar with the quoted
    // path, in either order.
    const uint32_t room =
        kMaxCommandLineUnits - static_cast<uint32_t>(kJavaw.size() + kJar.size()) - 1;
    for (const bool in_options : {true, false}) {
        // With 28 characters in kJavaw and 23 in kJar, room is 32,766 - 51 - 1 = 32,714. A value
        // as long as kRuntimeArgsCapacity leaves no place for the terminating zero, so the
        // expansion itself refuses it.
        for (const uint32_t length : {room, room + 1, uint32_t{kRuntimeArgsCapacity}}) {
            world(std::string("true"));
            fake::files().environment["BIG"] = std::string(length, 'v');
            // The other entry stays missing, so one blank joins the value to kJar in both orders
            // and the same room holds for both.
            fake::set_config(in_options ? CFG_RUNTIME_OPTIONS : CFG_APP_ARGUMENTS, "%BIG%");
            const uint32_t status = launch();
            if (length == room) {
                EXPECT_EQ(status, 0u) << length;
                // The buffer holds the value, a blank and kJar, without the runtime: 32,714 + 1 +
                // 23 = 32,738.
                EXPECT_EQ(strlen(g_state.runtime_args), room + 1 + kJar.size()) << length;
            } else {
                EXPECT_EQ(status, 1u) << length;
                EXPECT_THAT(boxes(), ElementsAre(kTooLong));
                EXPECT_TRUE(fake::process().children.empty());
            }
        }
    }
}

// An empty message marks a row whose child must start; folder is compared only then.
struct FolderCase {
    const char* name;
    std::optional<std::string> working_dir;  // CFG_WORKING_DIR; nullopt: missing
    std::optional<std::string> change_dir;   // CFG_CHANGE_DIR; nullopt: missing
    bool expand;
    std::string folder;   // the child's current folder, when it starts
    std::string message;  // the box, when it does not
};

// Covers which entry decides the child's folder, and that an unusable folder stops the launch
// before a child exists. The messages quote the entry as written: %LONG%\x appears unexpanded.
TEST_F(Expansion, TableOfWorkingFolders) {
    const FolderCase cases[] = {
        {"neither entry: where it was started", std::nullopt, std::nullopt, true, "C:\\Work", ""},
        {"change_dir as before", std::nullopt, "true", true, "C:\\Apps", ""},
        {"launcher", "launcher", std::nullopt, true, "C:\\Apps", ""},
        {"keep, over change_dir", "keep", "true", true, "C:\\Work", ""},
        {"launcher, over change_dir off", "launcher", "false", true, "C:\\Apps", ""},
        {"a folder", "C:\\Data", std::nullopt, false, "C:\\Data", ""},
        {"a folder with variables", "%APPDATA%\\Demo", std::nullopt, true,
         "C:\\Users\\ann\\AppData\\Demo", ""},
        {"below the launcher's folder", "%EXEDIR%\\work", std::nullopt, true, "C:\\Apps\\work",
         ""},
        {"variables as written without expansion", "%APPDATA%\\Demo", std::nullopt, false, "",
         "[corvanel] Cannot find the working folder: %APPDATA%\\Demo"},
        {"a folder that does not exist", "C:\\Nope", std::nullopt, true, "",
         "[corvanel] Cannot find the working folder: C:\\Nope"},
        {"a file is no folder", "C:\\Data\\file.txt", std::nullopt, true, "",
         "[corvanel] Cannot find the working folder: C:\\Data\\file.txt"},
        {"an expansion too long for a path", "%LONG%\\x", std::nullopt, true, "",
         "[corvanel] Cannot find the working folder: %LONG%\\x"},
    };
    for (const FolderCase& c : cases) {
        world(std::string(c.expand ? "true" : "false"));
        fake::files().add_folder("C:\\Work");
        // Differs from the launcher's folder C:\Apps, so that keeping the current folder and
        // changing to the launcher's give different results.
        fake::files().current_dir = "C:\\Work";
        fake::files().add_folder("C:\\Data");
        fake::files().add_file("C:\\Data\\file.txt", 3);
        fake::files().add_folder("C:\\Apps\\work");
        fake::files().add_folder("C:\\Users\\ann\\AppData\\Demo");
        fake::files().environment["APPDATA"] = "C:\\Users\\ann\\AppData";
        // With the \x after it the result is 260 characters, which with a terminating zero is one
        // more than MAX_PATH allows.
        fake::files().environment["LONG"] = std::string(258, 'x');
        if (c.working_dir) fake::set_config(CFG_WORKING_DIR, *c.working_dir);
        if (c.change_dir) fake::set_config(CFG_CHANGE_DIR, *c.change_dir);
        const uint32_t status = launch();
        if (c.message.empty()) {
            EXPECT_EQ(status, 0u) << c.name;
            EXPECT_EQ(only_child().current_dir, c.folder) << c.name;
            EXPECT_THAT(boxes(), ElementsAre()) << c.name;
        } else {
            EXPECT_EQ(status, 1u) << c.name;
            EXPECT_THAT(boxes(), ElementsAre(c.message)) << c.name;
            EXPECT_TRUE(fake::process().children.empty()) << c.name;
        }
    }
}

}  // namespace
