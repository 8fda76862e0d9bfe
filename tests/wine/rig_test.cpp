// The rig's own pieces, proven on their own before the launcher's tests
// lean on them: what the stand-in records, what the driver reports, the URL
// handler, registry worlds and path mapping.
#include "tests/wine/rig.h"

#include <string>

#include "tests/wine/host_process.h"
#include "tests/wine/wine_session.h"

namespace rig {
namespace {

class RigTest : public WineTest {
   protected:
    // Starts the stand-in itself, as a launcher would be started.
    Report start_standin(const std::string& tail,
                         std::map<std::string, std::string> environment = {},
                         int timeout_ms = 20000) {
        install_standin(folder() / "rt");
        Start start;
        start.application = win("rt\\bin\\javaw.exe");
        start.command_line = "\"" + start.application + "\"" + tail;
        start.folder = win("rt");
        start.environment = std::move(environment);
        start.timeout_ms = timeout_ms;
        return run(start);
    }

    // `reg query` of the Java keys: its output, or empty when they are gone.
    std::string query_java_keys() {
        fs::path output = folder() / "query.txt";
        HostResult query =
            run_wine({"reg", "query", "HKLM\\SOFTWARE\\JavaSoft", "/s"}, {}, output, 60000);
        return query.status == 0 ? read_file(output) : "";
    }
};

TEST_F(RigTest, StandinRecordsItsCommandLineFolderAndModuleByteForByte) {
    // Two blanks, a tab, inner quotes and a byte above 0x7F (e acute).
    const std::string tail = "  a\t\"b c\"  \xE9t\xE9 ";
    Report result = start_standin(tail);
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.exit_status, 0u);
    EXPECT_TRUE(result.messages.empty());

    auto starts = runtime_starts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].command_line, "\"" + win("rt\\bin\\javaw.exe") + "\"" + tail);
    EXPECT_EQ(starts[0].module, win("rt\\bin\\javaw.exe"));
    EXPECT_EQ(starts[0].current_folder, win("rt"));
    EXPECT_EQ(starts[0].pid, result.pid);
    EXPECT_EQ(starts[0].code_page, 1252u);
}

TEST_F(RigTest, DriverReportsAllThirtyTwoBitsOfTheExitStatus) {
    for (uint32_t status : {0u, 1u, 255u, 256u, 0x80000000u, 0xC0000005u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(status);
        Report result = start_standin("", {{"STANDIN_EXIT", std::to_string(status)}});
        ASSERT_TRUE(result.started);
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.exit_status, status);
    }
}

TEST_F(RigTest, DriverEndsAProgramThatOutstaysItsTimeOut) {
    Report result = start_standin("", {{"STANDIN_SLEEP_MS", "60000"}}, 1500);
    EXPECT_TRUE(result.timed_out);
    EXPECT_LT(result.run_ms, 30000);
}

TEST_F(RigTest, DriverReportsAProgramThatCannotStart) {
    Start start;
    start.application = win("missing.exe");
    start.command_line = "\"" + start.application + "\"";
    Report result = run(start);
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.error, 2u);
}

TEST_F(RigTest, UrlHandlerRecordsTheAddressInsteadOfOpeningABrowser) {
    Start start;
    start.application = "C:\\windows\\command\\start.exe";
    start.command_line = "start https://www.java.com/download/";
    Report result = run(start);
    ASSERT_TRUE(result.started) << result.error;
    auto opened = opened_addresses(1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].address, "https://www.java.com/download/");
}

TEST_F(RigTest, RegistryWorldReplacesTheJavaKeysAndTheTestClearsThem) {
    registry(RegistryWorld().jre("1.4.2", "C:\\j\\142").jre("1.6.0", "C:\\j\\160"));
    registry(RegistryWorld()
                 .jre("1.5.0", "C:\\Program Files\\Java \"q\"")
                 .jdk("1.6.0_10", "C:\\jdk")
                 .jdk_without_home("1.7"));
    std::string keys = query_java_keys();
    EXPECT_EQ(keys.find("1.4.2"), std::string::npos) << keys;
    EXPECT_NE(keys.find("Java Runtime Environment\\1.5.0"), std::string::npos) << keys;
    EXPECT_NE(keys.find("C:\\Program Files\\Java \"q\""), std::string::npos) << keys;
    EXPECT_NE(keys.find("Java Development Kit\\1.6.0_10"), std::string::npos) << keys;
    EXPECT_NE(keys.find("Java Development Kit\\1.7"), std::string::npos) << keys;

    clear_java_keys();
    EXPECT_EQ(query_java_keys(), "");
}

TEST_F(RigTest, PathsMapBetweenDriveCAndTheHost) {
    EXPECT_EQ(host_path("C:\\Apps\\demo.exe"), drive_c() / "Apps" / "demo.exe");
    EXPECT_EQ(windows_path(drive_c() / "Apps" / "demo.exe"), "C:\\Apps\\demo.exe");
    EXPECT_EQ(windows_path(drive_c()), "C:\\");
    // e acute is one byte in the code page and two in the host's UTF-8.
    EXPECT_EQ(host_path("C:\\caf\xE9"), drive_c() / "caf\xC3\xA9");
    EXPECT_EQ(windows_path(drive_c() / "caf\xC3\xA9"), "C:\\caf\xE9");
    EXPECT_THROW(windows_path("/tmp/x"), std::runtime_error);
}

}  // namespace
}  // namespace rig
