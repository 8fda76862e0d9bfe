// The fake service manager (platform/service.h): the installed services,
// a program's run under it with every status report read back, controls
// delivered at scripted points, and the child's console.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/fake/fake_world.h"
#include "platform/service.h"

namespace fake {

struct InstalledService {
    std::string display_name;
    std::string image_path;
    uint32_t start_type = 0;
    std::string description;
    bool has_failure_actions = false;
    uint32_t reset_seconds = 0;
    std::vector<platform::ServiceAction> failure_actions;
    bool failure_actions_flag = false;
    uint32_t state = platform::kServiceStopped;
    // Queries that still give the pending state before the next one.
    int pending_queries = 0;
    bool marked_for_deletion = false;
};

struct ServiceWorld {
    std::map<std::string, InstalledService, CaseLess> services;
    // Non-zero: open_service_manager fails with it (5: not an administrator).
    uint32_t manager_error = 0;
    // What start_service and stop_service lead to: the pending state for
    // this many queries, then running (or stopped: `start_fails`) and
    // stopped.
    int start_pending_queries = 1;
    int stop_pending_queries = 1;
    bool start_fails = false;

    // The program's run: whether the service manager started it.
    bool started_by_manager = false;
    // A stop is delivered once the program reports this state (0: never),
    // from inside that report, as the system's own thread could.
    uint32_t stop_at_state = 0;
    // A stop is delivered while the program waits for its child (false:
    // the child ends by itself with the process world's exit_status_at_wait).
    bool stop_while_running = false;
    // How the child takes its Ctrl+C: it ends with this status, or goes on
    // (a child that ignores it) until it is ended.
    bool child_ignores_ctrl_c = false;
    uint32_t ctrl_c_exit_status = 130;

    // Read back.
    std::string dispatcher_name;
    std::string handler_name;
    std::vector<platform::ServiceStatus> reports;
    bool console_opened = false;
    int ctrl_c_sent = 0;
    std::string output_log;
    std::string error_log;
    std::vector<uint32_t> timed_waits_ms;  // each wait_for_handle's time-out
    std::vector<uint32_t> terminated;       // statuses given to terminate_process
    uint32_t slept_ms = 0;
    std::string standard_output;  // every byte written, in order
    std::vector<std::pair<std::string, std::string>> replaced;  // from, to
};

ServiceWorld& service();

}  // namespace fake
