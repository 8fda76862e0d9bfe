// The options file through whole launches: what the child's command line
// holds for each file, or the one message and status 1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config/config_ids.h"
#include "launcher/launch_fixture.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

const std::string kBeside = "C:\\Apps\\demo.options";
const std::string kStart = "\"C:\\Apps\\jre\\bin\\javaw.exe\" -Xmx256m ";
const std::string kJar = "-jar \"C:\\Apps\\demo.exe\" a";
const std::string kTooLong = "[corvanel] Cannot start the application: the command line is too long.";

std::string refusal(const std::string& line, const std::string& why) {
    return "[corvanel] Cannot use the options file " + kBeside + ", line " + line + why;
}

struct FileCase {
    const char* name;
    std::optional<std::string> content;  // nullopt: no file
    std::string options;                 // what the file adds before -jar
    std::string message;                 // the box, when nothing starts
};

class OptionsFile : public LaunchFixture {
   protected:
    void world() {
        SetUp();
        bundle_runtime();
        fake::set_config(CFG_RUNTIME_DIR, "jre");
        fake::set_config(CFG_RUNTIME_OPTIONS, "-Xmx256m");
        fake::set_config(CFG_EXPAND_VARIABLES, "true");
        fake::files().environment["MEM"] = "2g";
        fake::files().environment["AGENT"] = "-javaagent:evil.jar";
    }
};

TEST_F(OptionsFile, TableOfFiles) {
    const FileCase cases[] = {
        {"no file: no error", std::nullopt, "", ""},
        {"an empty file", "", "", ""},
        {"LF", "-Xmx1g\n-Dx=1\n", "-Xmx1g -Dx=1", ""},
        {"CR LF, and no line end at the end", "-Xmx1g\r\n-Dx=1\r\n-Dy=2", "-Xmx1g -Dx=1 -Dy=2", ""},
        {"a byte order mark", "\xEF\xBB\xBF-Xss4m\n", "-Xss4m", ""},
        {"comments, blank lines and blanks around", "# memory\n\n  -Xmx1g \t\n\t# -jar x\n   \n",
         "-Xmx1g", ""},
        {"variables, an unset one as written", "-Xmx%MEM%\n-Dd=%NOPE%\n-Dh=%EXEDIR%\n",
         "-Xmx2g -Dd=%NOPE% -Dh=C:\\Apps", ""},
        {"one line is one argument, quoted where it must be",
         "-Dp=C:\\Program Files\\x\n-Dq=say \"hi\" \\\n-Dr=a\\b\n",
         "\"-Dp=C:\\Program Files\\x\" \"-Dq=say \\\"hi\\\" \\\\\" -Dr=a\\b", ""},
        {"UTF-8", "-Duser=J\xC3\xBCrgen \xE6\x97\xA5\n", "\"-Duser=J\xC3\xBCrgen \xE6\x97\xA5\"", ""},
        {"options that start nothing", "--module-path=mods\n-jarx\n-cpx\n-mx\n",
         "--module-path=mods -jarx -cpx -mx", ""},
        {"invalid UTF-8: a lone continuation byte", "-Xmx1g\n-Dx=\x80\n", "",
         refusal("2", ": it is not UTF-8.")},
        {"invalid UTF-8: an overlong slash", "-Dx=\xC0\xAF\n", "", refusal("1", ": it is not UTF-8.")},
        {"invalid UTF-8: a surrogate", "-Dx=\xED\xA0\x80\n", "", refusal("1", ": it is not UTF-8.")},
        {"invalid UTF-8: cut short at the end", "-Dx=\xE6\x97", "",
         refusal("1", ": it is not UTF-8.")},
        {"a NUL in a line", std::string("-Dx=a\0b\n", 8), "", refusal("1", ": it is not UTF-8.")},
        {"-jar", "-Xmx1g\n-jar other.jar\n", "", refusal("2", ": -jar may not be given there.")},
        {"-cp", "-cp lib\\*\n", "", refusal("1", ": -cp may not be given there.")},
        {"-classpath", "-classpath=lib\n", "", refusal("1", ": -classpath may not be given there.")},
        {"--class-path", "--class-path lib\n", "",
         refusal("1", ": --class-path may not be given there.")},
        {"--module", "# a comment\n--module app/Main\n", "",
         refusal("2", ": --module may not be given there.")},
        {"-m", "-m app/Main\n", "", refusal("1", ": -m may not be given there.")},
        {"-javaagent", "-javaagent:a.jar\n", "", refusal("1", ": -javaagent may not be given there.")},
        {"a refused option from a variable", "%AGENT%\n", "",
         refusal("1", ": -javaagent may not be given there.")},
    };
    for (const FileCase& c : cases) {
        world();
        fake::set_config(CFG_OPTIONS_FILE, "beside");
        if (c.content) fake::files().add_file(kBeside).content = *c.content;
        const uint32_t status = launch("\"C:\\Apps\\demo.exe\" a");
        if (c.message.empty()) {
            EXPECT_EQ(status, 0u) << c.name;
            EXPECT_THAT(boxes(), IsEmpty()) << c.name;
            EXPECT_EQ(only_child().command_line,
                      kStart + (c.options.empty() ? "" : c.options + " ") + kJar)
                << c.name;
        } else {
            EXPECT_EQ(status, 1u) << c.name;
            EXPECT_THAT(boxes(), ElementsAre(c.message)) << c.name;
            EXPECT_TRUE(fake::process().children.empty()) << c.name;
        }
    }
}

// An option from the file that takes the child's command line past its
// 32,766 units is the command line's message; one a unit shorter fits. The
// user's long tail fills the rest.
TEST_F(OptionsFile, ALineThatDoesNotFitTheCommandLineIsRefused) {
    const std::string line = "-Dx=" + std::string(100, 'x');
    const std::string bare = kStart + line + " -jar \"C:\\Apps\\demo.exe\" ";
    const std::string tail(kMaxCommandLineUnits - bare.size(), 't');
    for (const bool over : {false, true}) {
        world();
        fake::set_config(CFG_OPTIONS_FILE, "beside");
        fake::files().add_file(kBeside).content = line + (over ? "y" : "") + "\n";
        const uint32_t status = launch("\"C:\\Apps\\demo.exe\" " + tail);
        if (!over) {
            EXPECT_EQ(status, 0u);
            EXPECT_TRUE(only_child().command_line == bare + tail);
        } else {
            EXPECT_EQ(status, 1u);
            EXPECT_THAT(boxes(), ElementsAre(kTooLong));
            EXPECT_TRUE(fake::process().children.empty());
        }
    }
}

// The size limit: 8192 bytes are read, one more is refused.
TEST_F(OptionsFile, AFileOverTheLimitIsRefused) {
    for (const size_t size : {8192u, 8193u}) {
        world();
        fake::set_config(CFG_OPTIONS_FILE, "beside");
        std::string content = "-Xmx1g\n";
        content += std::string(size - content.size() - 1, '#') + "\n";
        fake::files().add_file(kBeside).content = content;
        const uint32_t status = launch("\"C:\\Apps\\demo.exe\" a");
        if (size == 8192) {
            EXPECT_EQ(status, 0u);
            EXPECT_EQ(only_child().command_line, kStart + "-Xmx1g " + kJar);
        } else {
            EXPECT_EQ(status, 1u);
            EXPECT_THAT(boxes(), ElementsAre("[corvanel] Cannot use the options file " + kBeside +
                                             ": it is over 8192 bytes."));
        }
    }
}

// Off, no file is looked for: not one read of an .options file.
TEST_F(OptionsFile, OffNoFileIsLookedFor) {
    world();
    fake::files().add_file(kBeside).content = "-Xmx1g\n";
    fake::files().add_file("C:\\Users\\ann\\AppData\\demo\\demo.options").content = "-Xmx1g\n";
    fake::files().environment["APPDATA"] = "C:\\Users\\ann\\AppData";
    EXPECT_EQ(launch("\"C:\\Apps\\demo.exe\" a"), 0u);
    EXPECT_EQ(only_child().command_line, kStart + kJar);
    for (const std::string& call : fake::calls())
        EXPECT_EQ(call.find(".options"), std::string::npos) << call;
    EXPECT_THAT(fake::calls_of("get_environment_variable APPDATA"), IsEmpty());
}

struct PlaceCase {
    const char* name;
    std::string place;                  // CFG_OPTIONS_FILE
    std::optional<std::string> folder;  // CFG_OPTIONS_FOLDER
    bool appdata;                       // APPDATA is set
    std::string read;                   // the file read; empty: none
};

TEST_F(OptionsFile, WhereTheFileIs) {
    const PlaceCase cases[] = {
        {"beside the launcher", "beside", std::nullopt, true, kBeside},
        {"the user's, in a folder named after the launcher", "user", std::nullopt, true,
         "C:\\Users\\ann\\AppData\\demo\\demo.options"},
        {"the user's, in the packed folder", "user", "Acme\\Demo", true,
         "C:\\Users\\ann\\AppData\\Acme\\Demo\\demo.options"},
        {"the user's without APPDATA: none", "user", std::nullopt, false, ""},
    };
    for (const PlaceCase& c : cases) {
        world();
        fake::set_config(CFG_OPTIONS_FILE, c.place);
        if (c.folder) fake::set_config(CFG_OPTIONS_FOLDER, *c.folder);
        if (c.appdata) fake::files().environment["APPDATA"] = "C:\\Users\\ann\\AppData";
        if (!c.read.empty()) fake::files().add_file(c.read).content = "-Xmx1g\n";
        EXPECT_EQ(launch("\"C:\\Apps\\demo.exe\" a"), 0u) << c.name;
        EXPECT_EQ(only_child().command_line, kStart + (c.read.empty() ? "" : "-Xmx1g ") + kJar)
            << c.name;
    }
}

// The packer may let the file give the refused options.
TEST_F(OptionsFile, UnrestrictedTheRefusedOptionsPass) {
    world();
    fake::set_config(CFG_OPTIONS_FILE, "beside");
    fake::set_config(CFG_OPTIONS_FILE_UNRESTRICTED, "true");
    fake::files().add_file(kBeside).content = "-javaagent:agent.jar\n-cp\nlib\n";
    EXPECT_EQ(launch("\"C:\\Apps\\demo.exe\" a"), 0u);
    EXPECT_EQ(only_child().command_line, kStart + "-javaagent:agent.jar -cp lib " + kJar);
}

}  // namespace
