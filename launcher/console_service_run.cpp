// The service's run under the service manager. The dispatcher calls the
// entry on a thread of its own; the control handler runs on the
// dispatcher's thread and only records a stop and wakes the entry, which
// makes every status report itself, in order:
//
//   start-pending  the console, the log files, the runtime, the child
//   running        until the child ends or a stop comes
//   stop-pending   Ctrl+C to the child's console, up to stop_timeout
//                  seconds with a check point each second, then its end
//   stopped        with the child's status as the exit code
//
// A child that ends by itself gives its status (non-zero as the
// service-specific code, so the failure actions apply); a stop that was
// asked for is no failure, whatever status the child ends with (a runtime
// ends with 130 on Ctrl+C).
#include "config/capacities.h"
#include "core/decision_log.h"
#include "core/flavour.h"
#include "core/launch_state.h"
#include "core/messages.h"
#include "core/show_error.h"
#include "core/text.h"
#include "launcher/console_service.h"
#include "launcher/console_service_logs.h"
#include "launcher/launch_sequence.h"
#include "platform/code_page.h"
#include "platform/process.h"
#include "platform/service.h"

namespace {

enum : uint32_t {
    kStartHintMs = 30000,
    kStopHintMs = 2000,
    kStopPollMs = 1000,
    // The end of a child that ignored its Ctrl+C is waited for this long.
    kTerminateWaitMs = 5000,
    kTerminatedStatus = 1,
    kLauncherFailure = 1,
};

struct ServiceRun {
    platform::ServiceStatusHandle status_handle;
    platform::EventHandle stop_event;
    int32_t stop_requested;  // written by the handler's thread
    uint32_t check_point;
    const char* tail;
    int32_t exit_status;
};

ServiceRun g_run;

void report(uint32_t state, uint32_t exit_code, uint32_t specific, uint32_t hint_ms) {
    platform::ServiceStatus status{};
    status.state = state;
    // Stop and shutdown are taken from the first report on: a stop that
    // comes while the runtime is looked for ends the start.
    status.controls_accepted = state == platform::kServiceStopped
                                   ? 0
                                   : platform::kServiceAcceptStop | platform::kServiceAcceptShutdown;
    status.exit_code = exit_code;
    status.specific_exit_code = specific;
    const int pending =
        state == platform::kServiceStartPending || state == platform::kServiceStopPending;
    status.check_point = pending ? ++g_run.check_point : 0;
    status.wait_hint_ms = pending ? hint_ms : 0;
    platform::set_service_status(g_run.status_handle, status);
}

// The stopped report: a status of 0 is success, any other the service's
// own code; `system_error` instead for a failure of the system's.
void report_stopped(uint32_t status, uint32_t system_error) {
    const uint32_t own = system_error != 0 ? 0 : status;
    uint32_t exit_code = system_error;
    if (system_error == 0 && status != 0) exit_code = platform::kErrorServiceSpecific;
    log_line_number("service stopped, status ", system_error != 0 ? system_error : status);
    g_run.exit_status = static_cast<int32_t>(system_error != 0 ? system_error : status);
    report(platform::kServiceStopped, exit_code, own, 0);
}

int stop_requested() { return __atomic_load_n(&g_run.stop_requested, __ATOMIC_SEQ_CST); }

void on_control(uint32_t control) {
    if (control != platform::kServiceControlStop && control != platform::kServiceControlShutdown)
        return;
    __atomic_store_n(&g_run.stop_requested, 1, __ATOMIC_SEQ_CST);
    platform::set_event(g_run.stop_event);
}

// Ctrl+C to the child, then up to stop_timeout seconds for it to end, then
// its end.
void stop_child(platform::ProcessHandle child) {
    report(platform::kServiceStopPending, 0, 0, kStopHintMs);
    log_line("service stop: Ctrl+C to the application", "");
    platform::send_console_ctrl_c();
    for (uint32_t second = 0; second < g_service.stop_timeout_s; ++second) {
        const int waited = platform::wait_for_handle(child, kStopPollMs);
        if (waited == platform::kWaitEnded) return;
        // A wait that fails cannot tell: the child is ended as one that
        // did not stop.
        if (waited == platform::kWaitFailed) break;
        report(platform::kServiceStopPending, 0, 0, kStopHintMs);
    }
    log_line("service stop: the application is ended", "");
    platform::terminate_process(child, kTerminatedStatus);
    platform::wait_for_handle(child, kTerminateWaitMs);
}

void service_entry() {
    g_run.status_handle = platform::register_service_handler(g_service.name, on_control);
    if (g_run.status_handle == nullptr) {
        g_run.exit_status = static_cast<int32_t>(platform::get_last_error());
        return;
    }
    report(platform::kServiceStartPending, 0, 0, kStartHintMs);
    g_run.stop_event = platform::create_event();
    if (g_run.stop_event == nullptr || !platform::open_own_console()) {
        report_stopped(0, platform::get_last_error());
        return;
    }
    const uint32_t logs = open_service_logs();
    if (logs != 0) {
        report_stopped(0, logs);
        return;
    }
    // A single instance that runs already takes the launch over: the
    // service then has nothing of its own to run.
    const int prepared = prepare_runtime(g_run.tail);
    if (prepared != 1) {
        report_stopped(prepared == kHandedOver ? 0u : uint32_t{kLauncherFailure}, 0);
        return;
    }
    if (stop_requested()) {
        report_stopped(0, 0);
        return;
    }
    flavour().before_start(nullptr, 0);
    if (!start_first_child()) {
        report_stopped(kLauncherFailure, 0);
        return;
    }
    const platform::ProcessHandle child = g_state.child_process;
    report(platform::kServiceRunning, 0, 0, 0);
    const int woken = platform::wait_for_process_or_event(child, g_run.stop_event);
    if (woken != 0) stop_child(child);
    uint32_t status = kLauncherFailure;
    platform::get_exit_code_process(child, &status);
    log_line_number("application exit status: ", status);
    report_stopped(woken != 0 ? 0 : status, 0);
}

}  // namespace

int32_t run_as_service(const char* tail) {
    text::fill(&g_run, 0, sizeof g_run);
    g_run.tail = tail;
    g_run.exit_status = kLauncherFailure;
    if (!platform::run_service_dispatcher(g_service.name, service_entry)) {
        show_error(kServiceNotUnderManager);
        return kLauncherFailure;
    }
    return g_run.exit_status;
}
