// The rig's own pieces, proven on their own before the launcher's tests
// lean on them: what the stand-in records, what the driver reports, the URL
// handler, registry worlds and path mapping.
#include "tests/rig/rig.h"

#include <string>
#include <vector>

#include "tests/rig/host_process.h"
#include "tests/rig/wine_session.h"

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

// The stand-in is laid out as a runtime is: it does not start without the
// jli.dll beside it, takes java.dll from beside it when it runs, and finds
// its home as the parent of its own folder.
TEST_F(RigTest, StandinNeedsTheLibrariesBesideItAsARuntimeDoes) {
    struct Case {
        const char* what;
        const char* removed;  // from rt\bin, or null
        uint32_t exit_status;
        bool recorded;
        uint32_t later_error;
    };
    const Case cases[] = {
        {"both libraries there", nullptr, 0, true, 0},
        {"no java.dll", "java.dll", 0, true, 126},          // ERROR_MOD_NOT_FOUND
        {"no jli.dll", "jli.dll", 0xC0000135, false, 0},  // STATUS_DLL_NOT_FOUND
    };
    size_t records = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder() / "rt");
        install_standin(folder() / "rt");
        if (c.removed != nullptr) fs::remove(folder() / "rt" / "bin" / c.removed);
        Start start;
        start.application = win("rt\\bin\\javaw.exe");
        start.command_line = "\"" + start.application + "\"";
        start.folder = win();
        Report result = run(start);
        ASSERT_TRUE(result.started) << result.error;
        EXPECT_EQ(result.exit_status, c.exit_status);
        if (c.recorded) ++records;
        std::vector<RuntimeStart> starts = runtime_starts(records, c.recorded ? 30000 : 500);
        ASSERT_EQ(starts.size(), records);
        if (!c.recorded) continue;
        EXPECT_EQ(starts.back().jli, win("rt\\bin\\jli.dll"));
        EXPECT_EQ(starts.back().later, c.later_error == 0 ? win("rt\\bin\\java.dll") : "");
        EXPECT_EQ(starts.back().later_error, c.later_error);
        EXPECT_EQ(starts.back().home, win("rt"));
    }
}

// The 64-bit build, for 64-bit runtimes (Wine here runs 32-bit programs
// alone, so its bytes are checked): each file is a PE image for x86-64, and
// javaw.exe imports jli.dll as the 32-bit one does.
TEST_F(RigTest, StandinComesIn32And64Bits) {
    for (int bits : {32, 64}) {
        SCOPED_TRACE(bits);
        const fs::path exe = windows_program("javaw_standin", bits);
        for (const fs::path& file : {exe, exe.parent_path() / "jli.dll",
                                     exe.parent_path() / "java.dll"}) {
            SCOPED_TRACE(file.string());
            const std::string bytes = read_file(file);
            ASSERT_GT(bytes.size(), 0x40u);
            const uint32_t header = static_cast<uint8_t>(bytes[0x3C]) |
                                    static_cast<uint8_t>(bytes[0x3D]) << 8;
            ASSERT_LT(header + 6u, bytes.size());
            EXPECT_EQ(bytes.substr(header, 4), std::string("PE\0\0", 4));
            const uint16_t machine = static_cast<uint8_t>(bytes[header + 4]) |
                                     static_cast<uint8_t>(bytes[header + 5]) << 8;
            EXPECT_EQ(machine, bits == 64 ? 0x8664 : 0x014C);
        }
        EXPECT_NE(read_file(exe).find("jli.dll"), std::string::npos);
    }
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
