// A service file's settings, its commands and the choice between them,
// the run under the service manager and an ordinary launch.
#include "launcher/console_service.h"

#include "config/config.h"
#include "config/decimal_entry.h"
#include "config/service_settings.h"
#include "core/decision_log.h"
#include "core/launch_state.h"
#include "core/messages.h"
#include "core/show_error.h"
#include "core/text.h"
#include "platform/process.h"

ServiceSettings g_service;

namespace {

// Access rights (winsvc.h, winnt.h).
enum : uint32_t {
    kManagerConnect = 0x0001,
    kManagerCreateService = 0x0002,
    kServiceQueryStatus = 0x0004,
    kServiceStart = 0x0010,
    kServiceStop = 0x0020,
    kDelete = 0x00010000,
};

enum : uint32_t {
    // The status --status gives for a service that is stopped.
    kStatusStopped = 3,
    // How often a pending state is asked after, and for how long at most:
    // a start has the runtime search, a stop the application's own time
    // and the launcher's end of it.
    kPollMs = 250,
    kStartWaitMs = 60000,
    kStopWaitExtraMs = 30000,
};

int32_t number_entry(int32_t id, int32_t low, int32_t high, int32_t fallback) {
    char digits[kNumberCapacity];
    if (!load_entry(id, digits)) return fallback;
    const int32_t value = parse_decimal_entry(digits);
    return value >= low && value <= high ? value : fallback;
}

// "Cannot ... the service NAME: system error N", as the flavour reports.
int32_t fail(const char* lead, uint32_t error) {
    char message[kMessageCapacity];
    text::copy(message, lead);
    text::append(message, g_service.name);
    text::append(message, kServiceErrorLead);
    append_decimal(message, sizeof message, error);
    text::append(message, ".");
    show_error(message);
    return 1;
}

// "NAME: what" on standard output.
void print_line(const char* what) {
    char line[kServiceNameCapacity + 32];
    text::copy(line, g_service.name);
    text::append(line, ": ");
    text::append(line, what);
    text::append(line, "\r\n");
    platform::write_standard_output(line, text::length(line));
}

const char* state_name(uint32_t state) {
    switch (state) {
        case platform::kServiceStopped:
            return "stopped";
        case platform::kServiceStartPending:
            return "start pending";
        case platform::kServiceStopPending:
            return "stop pending";
        case platform::kServiceRunning:
            return "running";
        default:
            return "in another state";
    }
}

// The exit status for a state: 0 running, 3 stopped, 1 any other.
int32_t state_status(uint32_t state) {
    if (state == platform::kServiceRunning) return 0;
    if (state == platform::kServiceStopped) return kStatusStopped;
    return 1;
}

// Asks for the state while it is `pending`, for at most `limit_ms`. 0 when
// a query failed.
int wait_while(platform::ServiceHandle service, uint32_t pending, uint32_t limit_ms,
               platform::ServiceStatus* status) {
    for (uint32_t waited = 0;; waited += kPollMs) {
        if (!platform::query_service_status(service, status)) return 0;
        if (status->state != pending || waited >= limit_ms) return 1;
        platform::sleep_ms(kPollMs);
    }
}

uint32_t stop_wait_ms() { return g_service.stop_timeout_s * 1000 + kStopWaitExtraMs; }

// Stops a service that runs and waits for it: 1 once stopped (or when it
// was), else 0 with the error code in `error`.
int stop_and_wait(platform::ServiceHandle service, uint32_t* error) {
    platform::ServiceStatus status{};
    if (!platform::stop_service(service, &status)) {
        *error = platform::get_last_error();
        if (*error != platform::kErrorServiceNotActive) return 0;
        return 1;
    }
    if (!wait_while(service, platform::kServiceStopPending, stop_wait_ms(), &status)) {
        *error = platform::get_last_error();
        return 0;
    }
    *error = 0;
    return status.state == platform::kServiceStopped;
}

// The image path: the program's full path in quotes (a path with blanks
// would otherwise be read as a shorter program and its arguments), then
// the marker.
int image_path(char (&path)[kPathCapacity + sizeof kServiceMarker + 3]) {
    return text::copy(path, "\"") && text::append(path, g_state.launcher_path) &&
           text::append(path, "\" ") && text::append(path, kServiceMarker);
}

int32_t install() {
    char path[kPathCapacity + sizeof kServiceMarker + 3];
    if (!image_path(path)) {
        show_error_with(kServicePathTooLong, g_state.launcher_path);
        return 1;
    }
    platform::ServiceHandle manager = platform::open_service_manager(kManagerCreateService);
    if (manager == nullptr) return fail(kServiceInstallFailed, platform::get_last_error());
    const platform::ServiceDefinition definition = {
        g_service.name, g_service.display_name, path, g_service.start_type};
    platform::ServiceHandle service = platform::create_service(manager, definition);
    uint32_t error = service == nullptr ? platform::get_last_error() : 0;
    if (service != nullptr) {
        platform::ServiceAction actions[kRestartsPerDayMax + 1];
        const int configured =
            (g_service.description[0] == '\0' ||
             platform::set_service_description(service, g_service.description)) &&
            (!g_service.restart_on_failure ||
             platform::set_service_failure_actions(service, kFailureResetSeconds, actions,
                                                   service_failure_actions(actions)));
        // A service half set up is none: it goes again.
        if (!configured) {
            error = platform::get_last_error();
            platform::delete_service(service);
        }
        platform::close_service_handle(service);
    }
    platform::close_service_handle(manager);
    if (error != 0) return fail(kServiceInstallFailed, error);
    print_line("installed");
    return 0;
}

int32_t status_command(platform::ServiceHandle service);

// Every other command works on the installed service: opens it with
// `access` and runs `command`, or reports why it cannot be opened (a
// service that is not installed is a state for --status).
int32_t with_service(uint32_t access, const char* lead,
                     int32_t (*command)(platform::ServiceHandle service)) {
    const int status_asked = command == status_command;
    platform::ServiceHandle manager = platform::open_service_manager(kManagerConnect);
    if (manager == nullptr) return fail(lead, platform::get_last_error());
    platform::ServiceHandle service = platform::open_service(manager, g_service.name, access);
    int32_t status = 1;
    if (service != nullptr) {
        status = command(service);
        platform::close_service_handle(service);
    } else if (platform::get_last_error() == platform::kErrorServiceDoesNotExist &&
               status_asked) {
        print_line("not installed");
    } else {
        status = fail(lead, platform::get_last_error());
    }
    platform::close_service_handle(manager);
    return status;
}

int32_t uninstall_command(platform::ServiceHandle service) {
    uint32_t error = 0;
    platform::ServiceStatus status{};
    if (!platform::query_service_status(service, &status))
        return fail(kServiceUninstallFailed, platform::get_last_error());
    if (status.state != platform::kServiceStopped && !stop_and_wait(service, &error)) {
        if (error != 0) return fail(kServiceUninstallFailed, error);
        print_line("stop pending");
        return 1;
    }
    if (!platform::delete_service(service))
        return fail(kServiceUninstallFailed, platform::get_last_error());
    print_line("uninstalled");
    return 0;
}

int32_t start_command(platform::ServiceHandle service) {
    if (!platform::start_service(service))
        return fail(kServiceStartFailed, platform::get_last_error());
    platform::ServiceStatus status{};
    if (!wait_while(service, platform::kServiceStartPending, kStartWaitMs, &status))
        return fail(kServiceStartFailed, platform::get_last_error());
    print_line(state_name(status.state));
    return status.state == platform::kServiceRunning ? 0 : 1;
}

int32_t stop_command(platform::ServiceHandle service) {
    uint32_t error = 0;
    if (!stop_and_wait(service, &error)) {
        if (error != 0) return fail(kServiceStopFailed, error);
        print_line("stop pending");
        return 1;
    }
    print_line("stopped");
    return 0;
}

int32_t status_command(platform::ServiceHandle service) {
    platform::ServiceStatus status{};
    if (!platform::query_service_status(service, &status))
        return fail(kServiceQueryFailed, platform::get_last_error());
    print_line(state_name(status.state));
    return state_status(status.state);
}

}  // namespace

const char* after_argument(const char* tail, const char* word) {
    const uint32_t length = text::length(word);
    for (uint32_t i = 0; i < length; ++i)
        if (tail[i] != word[i]) return nullptr;
    tail += length;
    if (*tail != '\0' && static_cast<unsigned char>(*tail) > ' ') return nullptr;
    while (*tail != '\0' && static_cast<unsigned char>(*tail) <= ' ') ++tail;
    return tail;
}

int append_decimal(char* destination, uint32_t capacity, uint32_t value) {
    char digits[11];
    uint32_t at = sizeof digits - 1;
    digits[at] = '\0';
    do {
        digits[--at] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return text::append(destination, capacity, digits + at);
}

int read_service_settings() {
    ServiceSettings& service = g_service;
    text::fill(&service, 0, sizeof service);
    if (!load_entry(CFG_SERVICE_NAME, service.name) || service.name[0] == '\0') return 0;
    if (!load_entry(CFG_SERVICE_DISPLAY_NAME, service.display_name))
        text::copy(service.display_name, service.name);
    load_entry(CFG_SERVICE_DESCRIPTION, service.description);
    char start[kFlagCapacity];
    service.start_type = load_entry(CFG_SERVICE_START, start) &&
                                 text::compare(start, SERVICE_START_DEMAND) == 0
                             ? platform::kServiceDemandStart
                             : platform::kServiceAutoStart;
    service.stop_timeout_s = static_cast<uint32_t>(
        number_entry(CFG_STOP_TIMEOUT, kStopTimeoutMin, kStopTimeoutMax, kStopTimeoutDefault));
    service.restart_on_failure = load_config_flag(g_state.config_module, CFG_RESTART_ON_FAILURE);
    service.restart_delay_s = static_cast<uint32_t>(number_entry(
        CFG_RESTART_DELAY, kRestartDelayMin, kRestartDelayMax, kRestartDelayDefault));
    service.restarts_per_day = static_cast<uint32_t>(number_entry(
        CFG_RESTARTS_PER_DAY, kRestartsPerDayMin, kRestartsPerDayMax, kRestartsPerDayDefault));
    return 1;
}

uint32_t service_failure_actions(platform::ServiceAction* actions) {
    uint32_t count = 0;
    for (; count < g_service.restarts_per_day; ++count)
        actions[count] = {platform::kScActionRestart, g_service.restart_delay_s * 1000};
    actions[count++] = {platform::kScActionNone, 0};
    return count;
}

int serve_service(const char* command_tail, int32_t* status) {
    if (!load_config_flag(g_state.config_module, CFG_SERVICE)) return 0;
    struct Command {
        const char* word;
        uint32_t access;
        const char* lead;
        int32_t (*run)(platform::ServiceHandle service);
    };
    static const Command kCommands[] = {
        {"--uninstall", kDelete | kServiceStop | kServiceQueryStatus, kServiceUninstallFailed,
         uninstall_command},
        {"--start", kServiceStart | kServiceQueryStatus, kServiceStartFailed, start_command},
        {"--stop", kServiceStop | kServiceQueryStatus, kServiceStopFailed, stop_command},
        {"--status", kServiceQueryStatus, kServiceQueryFailed, status_command},
    };
    const char* run_tail = after_argument(command_tail, kServiceMarker);
    const char* rest = after_argument(command_tail, "--install");
    const Command* command = nullptr;
    for (const Command& candidate : kCommands) {
        const char* after = after_argument(command_tail, candidate.word);
        if (after != nullptr && *after == '\0') command = &candidate;
    }
    const int install_command = rest != nullptr && *rest == '\0';
    if (run_tail == nullptr && command == nullptr && !install_command) return 0;
    if (!read_service_settings()) {
        show_error(kServiceNoName);
        *status = 1;
        return 1;
    }
    log_line("service: ", g_service.name);
    if (run_tail != nullptr)
        *status = run_as_service(run_tail);
    else if (install_command)
        *status = install();
    else
        *status = with_service(command->access, command->lead, command->run);
    return 1;
}
