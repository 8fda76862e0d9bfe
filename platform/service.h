// The service control manager, and what a program it starts needs: its
// dispatcher and status reports, a console of its own for the child, the
// child's standard handles, and waits with a time-out. Only the console
// launcher image holds these (platform/win32/console_service_win32.cpp).
#pragma once

#include "platform/process.h"
#include "platform/types.h"

namespace platform {

using ServiceHandle = void*;        // SC_HANDLE
using ServiceStatusHandle = void*;  // SERVICE_STATUS_HANDLE
using EventHandle = void*;

enum : uint32_t {
    // Service states (SERVICE_STATUS.dwCurrentState).
    kServiceStopped = 1,
    kServiceStartPending = 2,
    kServiceStopPending = 3,
    kServiceRunning = 4,
    // Controls (HandlerEx) and the controls a service accepts.
    kServiceControlStop = 1,
    kServiceControlInterrogate = 4,
    kServiceControlShutdown = 5,
    kServiceAcceptStop = 1,
    kServiceAcceptShutdown = 4,
    // Start types.
    kServiceAutoStart = 2,
    kServiceDemandStart = 3,
    // Failure action types (SC_ACTION.Type).
    kScActionNone = 0,
    kScActionRestart = 1,
    // The error codes the service code names.
    kErrorServiceSpecific = 1066,
    kErrorCallNotImplemented = 120,
    kErrorServiceDoesNotExist = 1060,
    kErrorServiceNotActive = 1062,
    kErrorNotStartedByManager = 1063,
    kErrorServiceExists = 1073,
};

// The waits' results.
enum : int {
    kWaitEnded = 1,
    kWaitTimedOut = 0,
    kWaitFailed = -1,
};

// SERVICE_STATUS, for a service of its own process.
struct ServiceStatus {
    uint32_t state;
    uint32_t controls_accepted;
    uint32_t exit_code;           // dwWin32ExitCode
    uint32_t specific_exit_code;  // dwServiceSpecificExitCode
    uint32_t check_point;
    uint32_t wait_hint_ms;
};

// SC_ACTION.
struct ServiceAction {
    uint32_t type;
    uint32_t delay_ms;
};

// What a service does in each case, for --install.
struct ServiceDefinition {
    const char* name;
    const char* display_name;
    const char* image_path;  // the program in quotes and its marker argument
    uint32_t start_type;
};

// OpenSCManagerA on the local machine's active database with `access`
// (SC_MANAGER_*); null on failure (get_last_error).
ServiceHandle open_service_manager(uint32_t access);
// CreateServiceA: a service of its own process (SERVICE_WIN32_OWN_PROCESS),
// normal error control, no group or dependencies, the LocalSystem account;
// the handle has SERVICE_ALL_ACCESS. Null on failure.
ServiceHandle create_service(ServiceHandle manager, const ServiceDefinition& definition);
// OpenServiceA with `access` (SERVICE_* rights); null on failure.
ServiceHandle open_service(ServiceHandle manager, const char* name, uint32_t access);
// ChangeServiceConfig2A, SERVICE_CONFIG_DESCRIPTION.
int set_service_description(ServiceHandle service, const char* description);
// ChangeServiceConfig2A, SERVICE_CONFIG_FAILURE_ACTIONS: the actions in
// order, the failure count reset after `reset_seconds` without a failure,
// no reboot message, no command; then SERVICE_CONFIG_FAILURE_ACTIONS_FLAG
// on, so that a stop with a non-zero exit code counts as a failure.
int set_service_failure_actions(ServiceHandle service, uint32_t reset_seconds,
                                const ServiceAction* actions, uint32_t count);
// DeleteService: marks the service for deletion (done once it has stopped
// and its handles are closed).
int delete_service(ServiceHandle service);
// StartServiceA with no arguments.
int start_service(ServiceHandle service);
// ControlService(SERVICE_CONTROL_STOP); the status it gives is written.
int stop_service(ServiceHandle service, ServiceStatus* status);
// QueryServiceStatus.
int query_service_status(ServiceHandle service, ServiceStatus* status);
// CloseServiceHandle (null is let be).
int close_service_handle(ServiceHandle service);

// The logic's own calling convention for the service's entry and its
// control handler, which the system calls on threads of its own.
using ServiceEntry = void (*)();
using ServiceControlHandler = void (*)(uint32_t control);
// StartServiceCtrlDispatcherA with one entry, `name` (a service of its own
// process), which runs `entry` on a thread of the dispatcher's and returns
// once the service has stopped. 0 when the process was not started by the
// service manager (get_last_error gives 1063) or on another failure.
int run_service_dispatcher(const char* name, ServiceEntry entry);
// RegisterServiceCtrlHandlerExA with a handler that passes each control
// to `handler` and answers NO_ERROR (ERROR_CALL_NOT_IMPLEMENTED for a
// control the service does not take: neither stop, shutdown nor
// interrogate). Null on failure.
ServiceStatusHandle register_service_handler(const char* name, ServiceControlHandler handler);
// SetServiceStatus for a service of its own process.
int set_service_status(ServiceStatusHandle handle, const ServiceStatus& status);

// A console of the process's own (AllocConsole), with normal Ctrl+C
// processing that the child inherits (a process the service manager starts
// may have it off). 1 on success.
int open_own_console();
// GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0): Ctrl+C to every process of
// the console.
int send_console_ctrl_c();
// The standard handles that a child started later inherits: input from
// the NUL device, output and error to the two files, opened for appending
// (created when missing, shared for reading, writing and deleting) and
// inheritable. 0 on failure (nothing changed).
int redirect_standard_handles(const char* output_path, const char* error_path);
// GetStdHandle(STD_OUTPUT_HANDLE) and WriteFile, as write_standard_error.
int write_standard_output(const char* bytes, uint32_t count);

// The file's size (up to 4 GB - 1 and above counted as that); 0 when it
// cannot be read. 1 when a size was read.
int get_file_size(const char* path, uint32_t* size);
// MoveFileExA with MOVEFILE_REPLACE_EXISTING.
int replace_file(const char* from, const char* to);

// CreateEventA: a manual-reset event, not signalled; null on failure.
EventHandle create_event();
// SetEvent.
int set_event(EventHandle event);
// WaitForSingleObject on a process or an event for at most `milliseconds`:
// kWaitEnded when it is signalled, kWaitTimedOut, or kWaitFailed.
int wait_for_handle(void* handle, uint32_t milliseconds);
// WaitForMultipleObjects on a process and an event, for either, without a
// time-out: 0 when the process has ended, 1 when the event is set, -1 on
// failure.
int wait_for_process_or_event(ProcessHandle process, EventHandle event);
// Sleep.
void sleep_ms(uint32_t milliseconds);

}  // namespace platform
