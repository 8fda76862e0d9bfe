// A service file's commands and its run, against the fake service manager:
// what --install registers, each command's one line and status, and under
// the manager every status report in order, the stop (Ctrl+C, then the
// child's end after stop_timeout), and the exit code the service stops with.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "config/config_ids.h"
#include "launcher/console_service.h"
#include "launcher/console_service_logs.h"
#include "launcher/flavours.h"
#include "launcher/image/host.h"
#include "launcher/launch_fixture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

const std::string kJava = "C:\\Apps\\jre\\bin\\java.exe";
const char kProgram[] = "\"C:\\Apps\\demo.exe\"";
const char kImagePath[] = "\"C:\\Apps\\demo.exe\" --run-as-service";

class ServiceHost : public LaunchFixture {
   protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        use_flavour(kConsoleFlavour);
        service_file();
    }
    void TearDown() override {
        use_flavour(kGuiFlavour);
        LaunchFixture::TearDown();
    }

    static void service_file() {
        fake::set_config(CFG_MESSAGE_TITLE, "Demo");
        fake::set_config(CFG_RUNTIME_DIR, "jre");
        fake::files().add_file(kJava, 40000);
        fake::set_config(CFG_SERVICE, "true");
        fake::set_config(CFG_SERVICE_NAME, "DemoSvc");
    }

    static uint32_t command(const std::string& tail) {
        return launch(std::string(kProgram) + " " + tail);
    }

    static fake::InstalledService& installed() { return fake::service().services.at("DemoSvc"); }

    static void install_stopped() {
        fake::InstalledService& service = fake::service().services["DemoSvc"];
        service.image_path = kImagePath;
    }
};

// The states reported, in order.
std::vector<uint32_t> states() {
    std::vector<uint32_t> out;
    for (const platform::ServiceStatus& status : fake::service().reports)
        out.push_back(status.state);
    return out;
}

const platform::ServiceStatus& last_report() { return fake::service().reports.back(); }

constexpr uint32_t kStopped = platform::kServiceStopped;
constexpr uint32_t kStartPending = platform::kServiceStartPending;
constexpr uint32_t kStopPending = platform::kServiceStopPending;
constexpr uint32_t kRunning = platform::kServiceRunning;

TEST_F(ServiceHost, AFileWithoutTheServiceEntryPassesTheCommandsToTheApplication) {
    for (const char* tail : {"--install", "--status", "--run-as-service x"}) {
        SCOPED_TRACE(tail);
        fake::reset();
        reset_launch_state();
        service_file();
        fake::set_config(CFG_SERVICE, "false");
        EXPECT_EQ(command(tail), 0u);
        ASSERT_EQ(fake::process().children.size(), 1u);
        EXPECT_EQ(fake::process().children[0].command_line,
                  "\"" + kJava + "\" -jar \"C:\\Apps\\demo.exe\" " + tail);
        EXPECT_THAT(fake::calls_of("open_service_manager"), IsEmpty());
    }
}

// A command is the whole tail; with anything after it, or a word that only
// starts like one, the tail is the application's.
TEST_F(ServiceHost, ACommandIsTheWholeTail) {
    for (const char* tail : {"--status now", "--statusx", "--install --force", "-status",
                             "--STATUS", "x --status"}) {
        SCOPED_TRACE(tail);
        fake::reset();
        reset_launch_state();
        service_file();
        EXPECT_EQ(command(tail), 0u);
        ASSERT_EQ(fake::process().children.size(), 1u);
        EXPECT_EQ(fake::process().children[0].command_line,
                  "\"" + kJava + "\" -jar \"C:\\Apps\\demo.exe\" " + tail);
    }
    fake::reset();
    reset_launch_state();
    service_file();
    EXPECT_EQ(command("--status   "), 1u);
    EXPECT_EQ(fake::service().standard_output, "DemoSvc: not installed\r\n");
    EXPECT_THAT(fake::process().children, IsEmpty());
}

struct InstallCase {
    const char* what;
    std::function<void()> settings;
    std::string module_file;
    std::string image_path;
    std::string display_name;
    uint32_t start_type;
    std::string description;
    std::vector<platform::ServiceAction> actions;  // none: no failure actions
};

TEST_F(ServiceHost, InstallRegistersTheQuotedPathAndTheSettings) {
    const std::vector<platform::ServiceAction> three_a_minute = {
        {1, 60000}, {1, 60000}, {1, 60000}, {0, 0}};
    const InstallCase cases[] = {
        {"the defaults", [] {}, "C:\\Apps\\demo.exe", kImagePath, "DemoSvc", 2, "", {}},
        {"a path with blanks, quoted whole", [] {},
         "C:\\Program Files\\Demo App\\demo.exe",
         "\"C:\\Program Files\\Demo App\\demo.exe\" --run-as-service", "DemoSvc", 2, "", {}},
        {"every setting",
         [] {
             fake::set_config(CFG_SERVICE_DISPLAY_NAME, "Demo Service");
             fake::set_config(CFG_SERVICE_DESCRIPTION, "Serves the demo");
             fake::set_config(CFG_SERVICE_START, "demand");
             fake::set_config(CFG_RESTART_ON_FAILURE, "true");
             fake::set_config(CFG_RESTART_DELAY, "5");
             fake::set_config(CFG_RESTARTS_PER_DAY, "2");
         },
         "C:\\Apps\\demo.exe", kImagePath, "Demo Service", 3, "Serves the demo",
         {{1, 5000}, {1, 5000}, {0, 0}}},
        {"restarts with their defaults", [] { fake::set_config(CFG_RESTART_ON_FAILURE, "true"); },
         "C:\\Apps\\demo.exe", kImagePath, "DemoSvc", 2, "", three_a_minute},
        // Numbers out of range, as only a hand-made file holds them, and a
        // start type the packer does not write take the defaults.
        {"numbers out of range",
         [] {
             fake::set_config(CFG_RESTART_ON_FAILURE, "true");
             fake::set_config(CFG_RESTART_DELAY, "0");
             fake::set_config(CFG_RESTARTS_PER_DAY, "11");
             fake::set_config(CFG_SERVICE_START, "Demand");
         },
         "C:\\Apps\\demo.exe", kImagePath, "DemoSvc", 2, "", three_a_minute},
        {"the most restarts",
         [] {
             fake::set_config(CFG_RESTART_ON_FAILURE, "true");
             fake::set_config(CFG_RESTARTS_PER_DAY, "10");
             fake::set_config(CFG_RESTART_DELAY, "3600");
         },
         "C:\\Apps\\demo.exe", kImagePath, "DemoSvc", 2, "",
         [] {
             std::vector<platform::ServiceAction> actions(10, {1, 3600000});
             actions.push_back({0, 0});
             return actions;
         }()},
    };
    for (const InstallCase& c : cases) {
        SCOPED_TRACE(c.what);
        fake::reset();
        reset_launch_state();
        fake::process().module_file_name = c.module_file;
        fake::files().add_file(c.module_file, 100);
        service_file();
        c.settings();
        EXPECT_EQ(launch("\"" + c.module_file + "\" --install"), 0u);
        EXPECT_EQ(fake::service().standard_output, "DemoSvc: installed\r\n");
        EXPECT_EQ(fake::console().standard_error, "");
        EXPECT_THAT(fake::process().children, IsEmpty());
        ASSERT_EQ(fake::service().services.size(), 1u);
        const fake::InstalledService& service = installed();
        EXPECT_EQ(service.image_path, c.image_path);
        EXPECT_EQ(service.display_name, c.display_name);
        EXPECT_EQ(service.start_type, c.start_type);
        EXPECT_EQ(service.description, c.description);
        EXPECT_EQ(service.has_failure_actions, !c.actions.empty());
        if (!c.actions.empty()) {
            EXPECT_EQ(service.reset_seconds, 86400u);
            EXPECT_TRUE(service.failure_actions_flag);
            ASSERT_EQ(service.failure_actions.size(), c.actions.size());
            for (size_t i = 0; i < c.actions.size(); ++i) {
                EXPECT_EQ(service.failure_actions[i].type, c.actions[i].type) << i;
                EXPECT_EQ(service.failure_actions[i].delay_ms, c.actions[i].delay_ms) << i;
            }
        }
        // The manager's handles are closed again.
        EXPECT_EQ(fake::calls_of("close_service_handle").size(), 2u);
    }
}

// A failed set-up leaves no service behind; every failure is one line and
// status 1.
TEST_F(ServiceHost, AFailedInstallIsOneLineAndLeavesNoService) {
    struct Case {
        const char* what;
        std::function<void()> world;
        const char* line;
        bool service_left;
    };
    const Case cases[] = {
        {"no administrator", [] { fake::service().manager_error = 5; },
         "Demo: Cannot install the service DemoSvc: system error 5.\r\n", false},
        {"installed already", [] { fake::service().services["DemoSvc"]; },
         "Demo: Cannot install the service DemoSvc: system error 1073.\r\n", true},
        {"the description refused",
         [] { fake::fail_call_of("set_service_description", 1, false, 87); },
         "Demo: Cannot install the service DemoSvc: system error 87.\r\n", false},
        {"the failure actions refused",
         [] {
             fake::set_config(CFG_RESTART_ON_FAILURE, "true");
             fake::fail_call_of("set_service_failure_actions", 1, false, 1072);
         },
         "Demo: Cannot install the service DemoSvc: system error 1072.\r\n", false},
        {"no name", [] { fake::set_config(CFG_SERVICE_NAME, ""); },
         "Demo: The service has no name (entry 131).\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::reset();
        reset_launch_state();
        service_file();
        fake::set_config(CFG_SERVICE_DESCRIPTION, "Serves the demo");
        c.world();
        EXPECT_EQ(command("--install"), 1u);
        EXPECT_EQ(fake::console().standard_error, c.line);
        EXPECT_EQ(fake::service().standard_output, "");
        EXPECT_EQ(fake::service().services.count("DemoSvc"), c.service_left ? 1u : 0u);
        EXPECT_THAT(fake::process().children, IsEmpty());
    }
}

// The program's path with the marker and the quotes must fit the image
// path's buffer; the longest path a module name can be does.
TEST_F(ServiceHost, TheLongestProgramPathFitsTheImagePath) {
    const std::string folder = "C:\\" + std::string(240, 'f');
    const std::string program = folder + "\\" + std::string(259 - folder.size() - 1, 'p');
    ASSERT_EQ(program.size(), 259u);
    fake::reset();
    fake::process().module_file_name = program;
    fake::files().add_file(program, 100);
    service_file();
    EXPECT_EQ(launch("\"" + program + "\" --install"), 0u);
    EXPECT_EQ(installed().image_path, "\"" + program + "\" --run-as-service");
}

struct CommandCase {
    const char* what;
    std::function<void()> world;
    const char* tail;
    uint32_t status;
    const char* output;
    const char* error;
    bool installed_after;
};

TEST_F(ServiceHost, EachCommandPrintsOneLineAndGivesItsStatus) {
    const auto with_state = [](uint32_t state) {
        return [state] {
            fake::service().services["DemoSvc"].state = state;
        };
    };
    const CommandCase cases[] = {
        {"status: not installed", [] {}, "--status", 1, "DemoSvc: not installed\r\n", "", false},
        {"status: stopped", with_state(kStopped), "--status", 3, "DemoSvc: stopped\r\n", "",
         true},
        {"status: running", with_state(kRunning), "--status", 0, "DemoSvc: running\r\n", "",
         true},
        {"status: start pending",
         [] {
             fake::service().services["DemoSvc"].state = kStartPending;
             fake::service().services["DemoSvc"].pending_queries = 5;
         },
         "--status", 1, "DemoSvc: start pending\r\n", "", true},
        {"status: paused", with_state(7), "--status", 1, "DemoSvc: in another state\r\n", "",
         true},
        {"status: no right to ask", [] { fake::service().manager_error = 5; }, "--status", 1, "",
         "Demo: Cannot read the state of the service DemoSvc: system error 5.\r\n", false},
        {"start", with_state(kStopped), "--start", 0, "DemoSvc: running\r\n", "", true},
        {"start: the service stops at once",
         [] {
             fake::service().services["DemoSvc"];
             fake::service().start_fails = true;
         },
         "--start", 1, "DemoSvc: stopped\r\n", "", true},
        {"start: running already", with_state(kRunning), "--start", 1, "",
         "Demo: Cannot start the service DemoSvc: system error 1056.\r\n", true},
        {"start: not installed", [] {}, "--start", 1, "",
         "Demo: Cannot start the service DemoSvc: system error 1060.\r\n", false},
        {"stop", with_state(kRunning), "--stop", 0, "DemoSvc: stopped\r\n", "", true},
        {"stop: stopped already", with_state(kStopped), "--stop", 0, "DemoSvc: stopped\r\n", "",
         true},
        {"stop: not installed", [] {}, "--stop", 1, "",
         "Demo: Cannot stop the service DemoSvc: system error 1060.\r\n", false},
        {"stop: still pending after the wait",
         [] {
             fake::service().services["DemoSvc"].state = kRunning;
             fake::service().stop_pending_queries = 1000;
         },
         "--stop", 1, "DemoSvc: stop pending\r\n", "", true},
        {"uninstall: stopped", with_state(kStopped), "--uninstall", 0, "DemoSvc: uninstalled\r\n",
         "", false},
        {"uninstall: running, stopped first", with_state(kRunning), "--uninstall", 0,
         "DemoSvc: uninstalled\r\n", "", false},
        {"uninstall: not installed", [] {}, "--uninstall", 1, "",
         "Demo: Cannot uninstall the service DemoSvc: system error 1060.\r\n", false},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.what);
        fake::reset();
        reset_launch_state();
        service_file();
        c.world();
        EXPECT_EQ(command(c.tail), c.status);
        EXPECT_EQ(fake::service().standard_output, c.output);
        EXPECT_EQ(fake::console().standard_error, c.error);
        EXPECT_EQ(fake::service().services.count("DemoSvc"), c.installed_after ? 1u : 0u);
        EXPECT_THAT(fake::process().children, IsEmpty());
    }
}

// A pending state is asked after every 250 ms, for a bounded time: a stop
// waits stop_timeout and 30 seconds more.
TEST_F(ServiceHost, APendingStateIsWaitedForWithinItsBound) {
    fake::set_config(CFG_STOP_TIMEOUT, "10");
    fake::service().services["DemoSvc"].state = kRunning;
    fake::service().stop_pending_queries = 1000;
    EXPECT_EQ(command("--stop"), 1u);
    EXPECT_EQ(fake::service().slept_ms, 40000u);
    for (const std::string& sleep : fake::calls_of("sleep_ms")) EXPECT_EQ(sleep, "sleep_ms 250");

    fake::reset();
    reset_launch_state();
    service_file();
    fake::service().services["DemoSvc"];
    fake::service().start_pending_queries = 1000;
    EXPECT_EQ(command("--start"), 1u);
    EXPECT_EQ(fake::service().standard_output, "DemoSvc: start pending\r\n");
    EXPECT_EQ(fake::service().slept_ms, 60000u);
}

// --- The run under the service manager ---

class ServiceRun : public ServiceHost {
   protected:
    void SetUp() override {
        ServiceHost::SetUp();
        fake::service().started_by_manager = true;
    }
    static uint32_t run(const std::string& rest = "") {
        return command(std::string("--run-as-service") + (rest.empty() ? "" : " " + rest));
    }
};

TEST_F(ServiceRun, AChildThatEndsByItselfGivesTheServicesExitCode) {
    struct Case {
        uint32_t child_status;
        uint32_t exit_code;
        uint32_t specific;
    };
    for (const Case& c : {Case{3, 1066, 3}, Case{0, 0, 0}, Case{0xC000013A, 1066, 0xC000013A}}) {
        SCOPED_TRACE(c.child_status);
        fake::reset();
        reset_launch_state();
        service_file();
        fake::service().started_by_manager = true;
        fake::process().exit_status_at_wait = c.child_status;
        EXPECT_EQ(run("a \"b c\""), c.child_status);
        EXPECT_EQ(fake::service().dispatcher_name, "DemoSvc");
        EXPECT_EQ(fake::service().handler_name, "DemoSvc");
        EXPECT_THAT(states(), ElementsAre(kStartPending, kRunning, kStopped));
        EXPECT_EQ(last_report().exit_code, c.exit_code);
        EXPECT_EQ(last_report().specific_exit_code, c.specific);
        // The marker is the launcher's: the application gets the rest.
        ASSERT_EQ(fake::process().children.size(), 1u);
        EXPECT_EQ(fake::process().children[0].command_line,
                  "\"" + kJava + "\" -jar \"C:\\Apps\\demo.exe\" a \"b c\"");
        EXPECT_TRUE(fake::service().console_opened);
        EXPECT_EQ(fake::service().output_log, "C:\\Apps\\demo.out.log");
        EXPECT_EQ(fake::service().error_log, "C:\\Apps\\demo.err.log");
        EXPECT_EQ(fake::service().ctrl_c_sent, 0);
        EXPECT_THAT(fake::service().terminated, IsEmpty());
    }
}

// The reports are the ones the manager needs: a pending state with a
// growing check point and a wait hint, stop and shutdown taken until the
// service has stopped.
TEST_F(ServiceRun, EveryReportCarriesItsCheckPointAndControls) {
    fake::service().stop_while_running = true;
    fake::service().child_ignores_ctrl_c = true;
    fake::set_config(CFG_STOP_TIMEOUT, "2");
    EXPECT_EQ(run(), 0u);
    EXPECT_THAT(states(), ElementsAre(kStartPending, kRunning, kStopPending, kStopPending,
                                      kStopPending, kStopped));
    const auto& reports = fake::service().reports;
    uint32_t check_point = 0;
    for (const platform::ServiceStatus& status : reports) {
        const bool pending = status.state == kStartPending || status.state == kStopPending;
        if (pending) {
            EXPECT_EQ(status.check_point, ++check_point);
            EXPECT_GT(status.wait_hint_ms, 0u);
        } else {
            EXPECT_EQ(status.check_point, 0u);
            EXPECT_EQ(status.wait_hint_ms, 0u);
        }
        EXPECT_EQ(status.controls_accepted, status.state == kStopped ? 0u : 5u);
    }
}

TEST_F(ServiceRun, AStopGivesTheChildCtrlCAndIsNoFailure) {
    fake::service().stop_while_running = true;
    fake::service().ctrl_c_exit_status = 130;  // what a runtime ends with on Ctrl+C
    EXPECT_EQ(run(), 0u);
    EXPECT_THAT(states(), ElementsAre(kStartPending, kRunning, kStopPending, kStopped));
    EXPECT_EQ(last_report().exit_code, 0u);
    EXPECT_EQ(fake::service().ctrl_c_sent, 1);
    EXPECT_THAT(fake::service().timed_waits_ms, ElementsAre(1000u));
    EXPECT_THAT(fake::service().terminated, IsEmpty());
    EXPECT_EQ(fake::process().children.at(0).exit_status, 130u);
    // The launcher itself takes console events by doing nothing, so the
    // Ctrl+C it sends to its console does not end it.
    ASSERT_EQ(fake::console().ctrl_handlers.size(), 1u);
    EXPECT_EQ(fake::console().ctrl_handlers[0](platform::kCtrlCEvent), 1);
}

TEST_F(ServiceRun, AChildThatIgnoresCtrlCIsEndedAfterTheStopTimeout) {
    for (const char* timeout : std::initializer_list<const char*>{"1", "3", nullptr}) {
        SCOPED_TRACE(timeout ? timeout : "the default");
        fake::reset();
        reset_launch_state();
        service_file();
        fake::service().started_by_manager = true;
        if (timeout) fake::set_config(CFG_STOP_TIMEOUT, timeout);
        fake::service().stop_while_running = true;
        fake::service().child_ignores_ctrl_c = true;
        EXPECT_EQ(run(), 0u);
        const uint32_t seconds = timeout ? static_cast<uint32_t>(std::stoul(timeout)) : 15u;
        // One second's wait per second of the time-out, then the end and
        // a bounded wait for it.
        std::vector<uint32_t> waits(seconds, 1000u);
        waits.push_back(5000u);
        EXPECT_EQ(fake::service().timed_waits_ms, waits);
        EXPECT_THAT(fake::service().terminated, ElementsAre(1u));
        EXPECT_EQ(fake::service().ctrl_c_sent, 1);
        EXPECT_EQ(states().back(), kStopped);
        const std::vector<uint32_t> reported = states();
        EXPECT_EQ(std::count(reported.begin(), reported.end(), kStopPending), seconds + 1);
    }
}

TEST_F(ServiceRun, AStopDuringTheStartStartsNoChild) {
    fake::service().stop_at_state = kStartPending;
    EXPECT_EQ(run(), 0u);
    EXPECT_THAT(states(), ElementsAre(kStartPending, kStopped));
    EXPECT_EQ(last_report().exit_code, 0u);
    EXPECT_THAT(fake::process().children, IsEmpty());
}

// A stop that comes once the child has started but before running was
// reported: the child is stopped as from running.
TEST_F(ServiceRun, AStopBetweenTheChildsStartAndRunningStopsTheChild) {
    fake::service().stop_at_state = kRunning;
    EXPECT_EQ(run(), 0u);
    EXPECT_THAT(states(), ElementsAre(kStartPending, kRunning, kStopPending, kStopped));
    EXPECT_EQ(fake::service().ctrl_c_sent, 1);
    EXPECT_EQ(fake::process().children.size(), 1u);
}

TEST_F(ServiceRun, AFailedStartStopsWithTheLaunchersStatus) {
    struct Case {
        const char* what;
        std::function<void()> world;
        uint32_t exit_code;
        uint32_t specific;
        const char* error_line;
    };
    const Case cases[] = {
        {"no runtime", [] { fake::files().entries.erase(kJava); }, 1066, 1,
         "Demo: Cannot find bundled JRE or java.exe is missing.\r\n"},
        {"the child cannot start", [] { fake::process().create_process_error = 5; }, 1066, 1,
         "Demo: Error occured while starting the application... Permission denied\r\n"},
        {"the logs cannot be opened",
         [] { fake::fail_call_of("redirect_standard_handles", 1, false, 5); }, 5, 0,
         "Demo: Cannot open the service's log file C:\\Apps\\demo.out.log\r\n"},
        {"no console", [] { fake::fail_call_of("open_own_console", 1, false, 6); }, 6, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::reset();
        reset_launch_state();
        service_file();
        fake::service().started_by_manager = true;
        c.world();
        EXPECT_EQ(run(), c.specific != 0 ? c.specific : c.exit_code);
        EXPECT_THAT(states(), ElementsAre(kStartPending, kStopped));
        EXPECT_EQ(last_report().exit_code, c.exit_code);
        EXPECT_EQ(last_report().specific_exit_code, c.specific);
        EXPECT_EQ(fake::console().standard_error, c.error_line);
    }
}

TEST_F(ServiceRun, TheMarkerWithoutTheServiceManagerIsRefused) {
    fake::service().started_by_manager = false;
    EXPECT_EQ(run("a"), 1u);
    EXPECT_EQ(fake::console().standard_error,
              "Demo: Cannot run as a service: the service manager did not start the program.\r\n");
    EXPECT_THAT(fake::process().children, IsEmpty());
    EXPECT_THAT(fake::service().reports, IsEmpty());
}

// Logs of the roll size or more are moved aside at the start; a program
// whose log path would be longer than a path may be does not start.
TEST_F(ServiceRun, LogsAreRolledAtTheStartAndTheirPathsBounded) {
    fake::files().add_file("C:\\Apps\\demo.out.log", kServiceLogRollBytes);
    fake::files().add_file("C:\\Apps\\demo.err.log", kServiceLogRollBytes - 1);
    EXPECT_EQ(run(), 0u);
    ASSERT_EQ(fake::service().replaced.size(), 1u);
    EXPECT_EQ(fake::service().replaced[0].first, "C:\\Apps\\demo.out.log");
    EXPECT_EQ(fake::service().replaced[0].second, "C:\\Apps\\demo.out.log.1");

    struct Case {
        std::string program;
        std::string output_log;  // empty: too long
    };
    const std::string folder = "C:\\" + std::string(240, 'f') + "\\";
    const Case cases[] = {
        {"C:\\Apps\\Server.EXE", "C:\\Apps\\Server.out.log"},
        {"C:\\Apps\\server", "C:\\Apps\\server.out.log"},
        {"C:\\Apps\\server.exe.bak", "C:\\Apps\\server.exe.bak.out.log"},
        // 259 units with ".out.log" in place of ".exe": the longest that fits.
        {folder + std::string(259 - folder.size() - 8, 's') + ".exe",
         folder + std::string(259 - folder.size() - 8, 's') + ".out.log"},
        {folder + std::string(259 - folder.size() - 7, 's') + ".exe", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        fake::reset();
        reset_launch_state();
        fake::process().module_file_name = c.program;
        fake::files().add_file(c.program, 100);
        service_file();
        fake::service().started_by_manager = true;
        const uint32_t status = launch("\"" + c.program + "\" --run-as-service");
        EXPECT_EQ(fake::service().output_log, c.output_log);
        if (c.output_log.empty()) {
            EXPECT_EQ(status, 206u);
            EXPECT_EQ(fake::console().standard_error,
                      "Demo: Cannot run the program as a service, its path is too long: " +
                          c.program + "\r\n");
            EXPECT_EQ(last_report().exit_code, 206u);
            EXPECT_THAT(fake::process().children, IsEmpty());
        } else {
            // Past the logs: the runtime beside a program outside C:\Apps is
            // not there, which is the launch's own failure.
            EXPECT_NE(status, 206u);
            EXPECT_EQ(fake::service().error_log.size(), c.output_log.size());
        }
    }
}

// Every platform call of a whole run failing in turn: the run always ends
// with a stopped report (unless no report could be made), never leaves its
// child running, and never stops as a success after a failure of its own.
TEST_F(ServiceRun, EveryFailingCallEndsTheRunInADefinedWay) {
    const auto world = [] {
        service_file();
        fake::service().started_by_manager = true;
        fake::service().stop_while_running = true;
        fake::service().child_ignores_ctrl_c = true;
        fake::set_config(CFG_STOP_TIMEOUT, "2");
    };
    EXPECT_EQ(run(), 0u);
    const uint64_t count = fake::call_count();
    ASSERT_GT(count, 40u);
    for (uint64_t n = 1; n <= count; ++n) {
        for (const bool from_then_on : {false, true}) {
            SCOPED_TRACE(std::to_string(n) + (from_then_on ? " on" : ""));
            fake::reset();
            reset_launch_state();
            world();
            fake::fail_call(n, from_then_on);
            const uint32_t status = run();
            const auto& reports = fake::service().reports;
            const std::string failed = fake::calls().size() >= n ? fake::calls()[n - 1] : "";
            // With every report made, the last one says stopped.
            if (!reports.empty() &&
                fake::calls_of("set_service_status").size() == reports.size()) {
                EXPECT_EQ(reports.back().state, kStopped);
            }
            // The child is ended whatever failed, but for its end itself.
            if (failed.rfind("terminate_process", 0) != 0 && !from_then_on) {
                for (const fake::Child& child : fake::process().children)
                    EXPECT_TRUE(child.ended) << "the child was left running: " << failed;
            }
            // A stop reported as a success is the process's status too.
            if (!reports.empty() && reports.back().state == kStopped &&
                reports.back().exit_code == 0) {
                EXPECT_EQ(status, 0u);
            }
        }
    }
}

}  // namespace
