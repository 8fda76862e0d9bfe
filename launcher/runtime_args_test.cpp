// The runtime argument string, built from the options, the launcher's path,
// the application arguments and the command tail.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "config/config_ids.h"
#include "launcher/launch_fixture.h"

namespace {

struct ArgsCase {
    std::optional<std::string> options;    // CFG_RUNTIME_OPTIONS; nullopt: missing
    std::optional<std::string> arguments;  // CFG_APP_ARGUMENTS; nullopt: missing
    std::string line;                      // the process command line
    std::string runtime_args;
};

using RuntimeArgs = LaunchFixture;

TEST_F(RuntimeArgs, TableOfContents) {
    const std::string exe = "\"C:\\Apps\\demo.exe\"";
    const ArgsCase cases[] = {
        {std::nullopt, std::nullopt, exe, "-jar \"C:\\Apps\\demo.exe\""},
        {"", "", exe, "-jar \"C:\\Apps\\demo.exe\""},
        {"-Xmx256m", std::nullopt, exe, "-Xmx256m -jar \"C:\\Apps\\demo.exe\""},
        {std::nullopt, "-config default.cfg", exe,
         "-jar \"C:\\Apps\\demo.exe\" -config default.cfg"},
        {std::nullopt, std::nullopt, exe + " report.txt --fast",
         "-jar \"C:\\Apps\\demo.exe\" report.txt --fast"},
        {"-Xmx256m", "-config default.cfg", exe + " report.txt --fast",
         "-Xmx256m -jar \"C:\\Apps\\demo.exe\" -config default.cfg report.txt --fast"},
        // Options ending in a blank give two blanks before -jar; nothing is
        // trimmed, quoted or collapsed anywhere.
        {"-Xmx256m ", " a  b ", exe + " \"x y\"  z ",
         "-Xmx256m  -jar \"C:\\Apps\\demo.exe\"  a  b  \"x y\"  z "},
        {"-Dq=\"1 2\"", "\"quoted\"", exe + " \"", "-Dq=\"1 2\" -jar \"C:\\Apps\\demo.exe\" \"quoted\" \""},
    };
    for (const ArgsCase& c : cases) {
        SetUp();
        bundle_runtime();
        fake::set_config(CFG_RUNTIME_DIR, "jre");
        if (c.options) fake::set_config(CFG_RUNTIME_OPTIONS, *c.options);
        if (c.arguments) fake::set_config(CFG_APP_ARGUMENTS, *c.arguments);
        EXPECT_EQ(launch(c.line), 0u) << c.line;
        EXPECT_STREQ(g_state.runtime_args, c.runtime_args.c_str());
        EXPECT_EQ(only_child().command_line,
                  "\"C:\\Apps\\jre\\bin\\javaw.exe\" " + c.runtime_args);
    }
}

}  // namespace
