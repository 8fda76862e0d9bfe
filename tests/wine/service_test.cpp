// A service file under Wine's service manager (services.exe): installed,
// started, its runtime started as a service's child with the logs as its
// standard handles, stopped with a Ctrl+C that the child's shutdown sees,
// and removed so that no service key is left; a child that ends by itself
// gives the service its status.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/wine/launch_fixture.h"

namespace rig {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

class ServiceTest : public LaunchTest {
   protected:
    void TearDown() override {
        // A service left behind by a failed test would be found by the next
        // run's --install: removed whatever happened.
        if (!exe_.empty()) command("--uninstall");
        LaunchTest::TearDown();
    }

    Report command(const std::string& tail) {
        Start start;
        start.application = windows_path(exe_);
        start.command_line = "\"" + start.application + "\" " + tail;
        start.folder = win();
        start.streams = true;
        start.timeout_ms = 60000;
        return run(start);
    }

    fs::path exe_;
};

TEST_F(ServiceTest, InstallStartStopAndUninstallThroughTheServiceManager) {
    const std::string name = "CorvanelRigService";
    fs::create_directories(folder() / "svc dir");
    install_console_standin(folder() / "svc dir" / "jre");
    // The service's child has the service manager's environment: its
    // settings come from the file beside it.
    write_file(folder() / "svc dir" / "jre" / "bin" / "java.exe.env",
               "STANDIN_RECORD=" + win("standin.jsonl") + "\r\nSTANDIN_CTRL_C_EXIT=130\r\n"
               "STANDIN_SLEEP_MS=60000\r\nSTANDIN_STDOUT_HEX=" + hex("service output\r\n") +
               "\r\nSTANDIN_STDERR_HEX=" + hex("service error\r\n") + "\r\n");
    Pack pack;
    pack.out = folder() / "svc dir" / "svc.exe";
    pack.console = true;
    pack.settings = {"runtime_search=legacy", "runtime_dir=jre", "service=true",
                     "service_name=" + name, "service_display_name=Corvanel Rig Service",
                     "service_description=The rig's service", "service_start=demand",
                     "stop_timeout=20", "app_arguments=--from-service"};
    rig::pack(pack);
    exe_ = pack.out;

    Report before = command("--status");
    EXPECT_EQ(before.standard_output, name + ": not installed\r\n");
    EXPECT_EQ(before.exit_status, 1u);

    Report installed = command("--install");
    ASSERT_EQ(installed.standard_output, name + ": installed\r\n") << installed.standard_error;
    EXPECT_EQ(installed.exit_status, 0u);

    Report started = command("--start");
    EXPECT_EQ(started.standard_output, name + ": running\r\n") << started.standard_error;
    EXPECT_EQ(started.exit_status, 0u);

    // The child: java.exe with the application's arguments and no marker,
    // whose parent is the program and whose grandparent the service
    // manager, on a console of the program's own, writing to the log file.
    const std::vector<std::string> lines = record_lines(folder() / "standin.jsonl", 1, 30000);
    ASSERT_EQ(lines.size(), 1u);
    const json record = json::parse(lines[0]);
    EXPECT_EQ(bytes_of(record["command_line"]),
              child_line(folder() / "svc dir" / "jre" / "bin" / "java.exe", exe_,
                         "--from-service"));
    EXPECT_EQ(bytes_of(record["parent"]), "svc.exe");
    EXPECT_EQ(bytes_of(record["grandparent"]), "services.exe");
    EXPECT_EQ(record["stdout_type"], 1);  // FILE_TYPE_DISK: the log
    EXPECT_EQ(record["console_window"], 1);

    Report running = command("--status");
    EXPECT_EQ(running.standard_output, name + ": running\r\n");
    EXPECT_EQ(running.exit_status, 0u);

    Report stopped = command("--stop");
    EXPECT_EQ(stopped.standard_output, name + ": stopped\r\n") << stopped.standard_error;
    EXPECT_EQ(stopped.exit_status, 0u);
    // The child took the Ctrl+C: its handler wrote its line before it ended.
    const std::vector<std::string> after = record_lines(folder() / "standin.jsonl", 2, 10000);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(json::parse(after[1])["event"], "ctrl_c");
    EXPECT_EQ(json::parse(after[1])["pid"], record["pid"]);

    Report status_after = command("--status");
    EXPECT_EQ(status_after.standard_output, name + ": stopped\r\n");
    EXPECT_EQ(status_after.exit_status, 3u);

    EXPECT_EQ(read_file(folder() / "svc dir" / "svc.out.log"), "service output\r\n");
    EXPECT_EQ(read_file(folder() / "svc dir" / "svc.err.log"), "service error\r\n");

    Report removed = command("--uninstall");
    EXPECT_EQ(removed.standard_output, name + ": uninstalled\r\n") << removed.standard_error;
    EXPECT_EQ(removed.exit_status, 0u);
    // No key is left under the services' key.
    Start query;
    query.command_line = "reg.exe query HKLM\\System\\CurrentControlSet\\Services\\" + name;
    query.streams = true;
    Report key = run(query);
    EXPECT_NE(key.exit_status, 0u) << key.standard_output;
    exe_.clear();
}

// An application that ends by itself stops the service with its status as
// the service's own exit code, which the service manager keeps.
TEST_F(ServiceTest, AnApplicationThatEndsWithThreeGivesTheServiceItsExitCode) {
    const std::string name = "CorvanelRigExits";
    install_console_standin(folder() / "jre");
    write_file(folder() / "jre" / "bin" / "java.exe.env",
               "STANDIN_RECORD=" + win("standin.jsonl") + "\r\nSTANDIN_SLEEP_MS=500\r\nSTANDIN_EXIT=3\r\n");
    Pack pack;
    pack.out = folder() / "exits.exe";
    pack.console = true;
    pack.settings = {"runtime_search=legacy", "runtime_dir=jre", "service=true",
                     "service_name=" + name, "service_start=demand"};
    rig::pack(pack);
    exe_ = pack.out;
    ASSERT_EQ(command("--install").exit_status, 0u);
    command("--start");
    const std::vector<std::string> lines = record_lines(folder() / "standin.jsonl", 1, 30000);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_TRUE(wait_for_end({json::parse(lines[0])["pid"].get<uint32_t>()}, 10000));
    // The program reports stopped right after its child has ended.
    Start query;
    query.command_line = "sc.exe query " + name;
    query.streams = true;
    Report state;
    for (int tries = 0; tries < 20; ++tries) {
        state = run(query);
        if (state.standard_output.find("STATE              : 1") != std::string::npos) break;
    }
    EXPECT_THAT(state.standard_output, HasSubstr("STATE              : 1  STOPPED"));
    EXPECT_THAT(state.standard_output, HasSubstr("WIN32_EXIT_CODE    : 1066  (0x42a)"));
    EXPECT_THAT(state.standard_output, HasSubstr("SERVICE_EXIT_CODE  : 3  (0x3)"));
    EXPECT_EQ(command("--status").exit_status, 3u);
}

// A service that cannot be set up whole is removed again, in the real
// service manager's database. Wine's takes the failure actions but refuses
// SERVICE_CONFIG_FAILURE_ACTIONS_FLAG (error 87), which Windows has since
// Vista: the install with restart_on_failure fails there, after the service
// was created.
TEST_F(ServiceTest, AnInstallThatFailsHalfWayLeavesNoService) {
    const std::string name = "CorvanelRigRestarts";
    install_console_standin(folder() / "jre");
    Pack pack;
    pack.out = folder() / "restarts.exe";
    pack.console = true;
    pack.settings = {"runtime_search=legacy", "runtime_dir=jre", "service=true",
                     "service_name=" + name, "restart_on_failure=true"};
    rig::pack(pack);
    exe_ = pack.out;
    Report installed = command("--install");
    EXPECT_EQ(installed.exit_status, 1u);
    EXPECT_EQ(installed.standard_error,
              "corvanel: Cannot install the service " + name + ": system error 87.\r\n");
    Report status = command("--status");
    EXPECT_EQ(status.standard_output, name + ": not installed\r\n");
    exe_.clear();
}

}  // namespace
}  // namespace rig
