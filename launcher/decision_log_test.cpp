// The decision log through whole launches: what it holds, where it goes,
// and that without CORVANEL_LOG it costs no call at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "config/config_ids.h"
#include "launcher/flavours.h"
#include "launcher/image/host.h"
#include "launcher/launch_fixture.h"
#include "platform/fake/fake_registry.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The operations only the log makes.
const char* const kLogCalls[] = {"open_append_file", "write_file", "get_current_process_id"};

std::vector<std::string> lines_of(const std::string& path) {
    const fake::Entry* file = fake::files().find(path);
    if (file == nullptr) return {"(no file " + path + ")"};
    std::vector<std::string> lines;
    std::string rest = file->content;
    for (size_t end; (end = rest.find("\r\n")) != std::string::npos; rest = rest.substr(end + 2))
        lines.push_back(rest.substr(0, end));
    if (!rest.empty()) lines.push_back(rest + " (no line end)");
    return lines;
}

class DecisionLog : public LaunchFixture {
   protected:
    void TearDown() override {
        use_flavour(kGuiFlavour);
        LaunchFixture::TearDown();
    }

    // A listed search over three runtimes, each refused by another rule,
    // and a fourth that is taken.
    void three_refused_world() {
        fake::set_config(CFG_MESSAGE_TITLE, "Demo");
        fake::set_config(CFG_RUNTIME_SEARCH, "java_home,registry,path");
        fake::set_config(CFG_MIN_VERSION, "11");
        fake::set_config(CFG_RUNTIME_BITS, "64");
        fake::set_config(CFG_RUNTIME_OPTIONS, "-Xmx%MEM%");
        fake::set_config(CFG_EXPAND_VARIABLES, "true");
        fake::set_config(CFG_WORKING_DIR, "launcher");
        install_runtime("C:\\Java\\old", 64, "1.8.0_392");  // below the window
        install_runtime("C:\\Java\\x86", 32, "17.0.9");      // the wrong width
        fake::files().add_folder("C:\\Java\\empty");         // no runtime executable
        fake::files().add_file("C:\\Java\\empty\\release").content = "JAVA_VERSION=\"21.0.1\"\n";
        install_runtime("C:\\Java\\jdk17", 64, "17.0.8");
        fake::files().environment["JAVA_HOME"] = "C:\\Java\\old";
        fake::files().environment["PATH"] =
            "C:\\Windows;C:\\Java\\x86\\bin;C:\\Java\\empty\\bin;C:\\Java\\jdk17\\bin";
        fake::files().environment["MEM"] = "1g";
        fake::files().environment["TEMP"] = "C:\\Temp";
        fake::files().add_folder("C:\\Temp");
    }
};

TEST_F(DecisionLog, OneLinePerDecisionOfAListedSearch) {
    three_refused_world();
    fake::files().environment["CORVANEL_LOG"] = "1";
    EXPECT_EQ(launch("\"C:\\Apps\\demo.exe\" a"), 0u);
    EXPECT_THAT(
        lines_of("C:\\Temp\\demo-4242.log"),
        ElementsAre(
            "launcher: gui C:\\Apps\\demo.exe", "entry 111 = Demo", "entry 116 = true",
            "entry 122 missing",
            "entry 117 = launcher", "working folder: C:\\Apps", "entry 118 missing",
            "entry 110 missing",
            "entry 101 missing", "candidate bundled runtime: none, or no runtime executable",
            "entry 114 = java_home,registry,path", "entry 102 = 11", "entry 103 missing",
            "entry 115 = 64",
            "candidate JAVA_HOME C:\\Java\\old, version 8.0.392, 0-bit: refused: outside the "
            "version window",
            // The parent of C:\Windows.
            "candidate PATH C:, version unknown, 0-bit: refused: not a full path",
            "candidate PATH C:\\Java\\x86, version 17.0.9, 32-bit: refused: not the width "
            "runtime_bits asks for",
            "candidate PATH C:\\Java\\empty, version 21.0.1, 0-bit: refused: no runtime "
            "executable",
            "candidate PATH C:\\Java\\jdk17, version 17.0.8, 64-bit: taken", "entry 202 missing",
            "entry 201 = -Xmx%MEM%", "entry 112 missing", "entry 104 missing",
            "command line: \"C:\\Java\\jdk17\\bin\\javaw.exe\" -Xmx1g -jar \"C:\\Apps\\demo.exe\" a",
            "started", "launcher exit status: 0"));
    EXPECT_EQ(only_child().command_line,
              "\"C:\\Java\\jdk17\\bin\\javaw.exe\" -Xmx1g -jar \"C:\\Apps\\demo.exe\" a");
}

// Unset, the launch makes not one call more than it would: none of the
// log's operations, and the same calls as with a log that cannot be opened
// but for the log's own.
TEST_F(DecisionLog, UnsetThereIsNoLogCall) {
    three_refused_world();
    EXPECT_EQ(launch(), 0u);
    for (const char* op : kLogCalls) EXPECT_THAT(fake::calls_of(op), IsEmpty()) << op;
    EXPECT_THAT(fake::calls_of("get_last_error"), IsEmpty());
    const std::vector<std::string> unset = fake::calls();

    SetUp();
    three_refused_world();
    fake::files().environment["CORVANEL_LOG"] = "C:\\No such folder\\x.log";
    EXPECT_EQ(launch(), 0u);
    std::vector<std::string> with_log;
    for (const std::string& call : fake::calls()) {
        if (call.rfind("open_append_file", 0) != 0 &&
            call.find("get_environment_variable CORVANEL_LOG") != 0)
            with_log.push_back(call);
    }
    std::vector<std::string> unset_without_lookup;
    for (const std::string& call : unset)
        if (call.find("get_environment_variable CORVANEL_LOG") != 0)
            unset_without_lookup.push_back(call);
    EXPECT_EQ(with_log, unset_without_lookup);
    EXPECT_THAT(fake::calls_of("write_file"), IsEmpty());
}

struct PlaceCase {
    const char* name;
    std::string variable;  // CORVANEL_LOG
    bool temp;             // TEMP is set
    std::string file;      // where the log goes; empty: nowhere
};

// Where the log goes, and that a log that cannot be written changes nothing
// else: the launch still starts its child with status 0.
TEST_F(DecisionLog, WhereTheLogGoes) {
    const PlaceCase cases[] = {
        {"1: the temporary folder", "1", true, "C:\\Temp\\demo-4242.log"},
        {"a path", "C:\\Logs\\launch.txt", true, "C:\\Logs\\launch.txt"},
        {"a relative path: the current folder's", "here.log", true, "C:\\Apps\\here.log"},
        {"1 without TEMP: none", "1", false, ""},
        {"a folder that does not exist: none", "C:\\Nope\\x.log", true, ""},
        {"a folder: none", "C:\\Logs", true, ""},
    };
    for (const PlaceCase& c : cases) {
        SetUp();
        bundle_runtime();
        fake::set_config(CFG_RUNTIME_DIR, "jre");
        fake::files().add_folder("C:\\Temp");
        fake::files().add_file("C:\\Logs\\launch.txt").content = "earlier\r\n";
        if (c.temp) fake::files().environment["TEMP"] = "C:\\Temp";
        fake::files().environment["CORVANEL_LOG"] = c.variable;
        EXPECT_EQ(launch(), 0u) << c.name;
        EXPECT_EQ(fake::process().children.size(), 1u) << c.name;
        if (c.file.empty()) {
            EXPECT_THAT(fake::calls_of("write_file"), IsEmpty()) << c.name;
            continue;
        }
        const std::vector<std::string> lines = lines_of(c.file);
        ASSERT_GE(lines.size(), 3u) << c.name;
        // Appended to what the file held.
        EXPECT_EQ(lines[c.file == "C:\\Logs\\launch.txt" ? 1 : 0],
                  "launcher: gui C:\\Apps\\demo.exe")
            << c.name;
        EXPECT_EQ(lines.back(), "launcher exit status: 0") << c.name;
    }
}

// A failure is its message and the last system error (here the missing
// entry's, 1813, read after the runtime's executable was not found); the
// console flavour
// writes the log to its file too, its standard error holding the message
// line alone.
TEST_F(DecisionLog, FailuresCarryTheirErrorCodeInBothFlavours) {
    for (const Flavour* chosen : {&kGuiFlavour, &kConsoleFlavour}) {
        SetUp();
        use_flavour(*chosen);
        fake::set_config(CFG_RUNTIME_DIR, "jre");
        fake::files().environment["CORVANEL_LOG"] = "C:\\log.txt";
        EXPECT_EQ(launch(), 1u);
        const std::vector<std::string> lines = lines_of("C:\\log.txt");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), std::string("launcher: ") + chosen->name + " C:\\Apps\\demo.exe");
        EXPECT_EQ(lines.back(), std::string("failure: ") + chosen->bundled_runtime_missing +
                                    " (last system error 1813)");
        if (chosen == &kConsoleFlavour) {
            EXPECT_EQ(fake::console().standard_error,
                      std::string("corvanel: ") + chosen->bundled_runtime_missing + "\r\n");
        }
    }
}

// A start that fails logs the start's own error code.
TEST_F(DecisionLog, AFailedStartLogsItsErrorCode) {
    bundle_runtime();
    fake::set_config(CFG_RUNTIME_DIR, "jre");
    fake::files().find("C:\\Apps\\jre\\bin\\javaw.exe")->not_executable = true;
    fake::files().environment["CORVANEL_LOG"] = "C:\\log.txt";
    EXPECT_EQ(launch(), 1u);
    const std::vector<std::string> lines = lines_of("C:\\log.txt");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "start failed: system error 193");
    // The message's line break is a blank in the log.
    EXPECT_EQ(lines.back(),
              "failure: Error occured while starting the application... Exec format error (last "
              "system error 193)");
}

}  // namespace
