// The service manager's operations and what a service's run needs (console
// image only). The service functions of advapi32 are looked up when a
// service command or run first needs them, so that an ordinary launch
// loads no more libraries than before.
#include <windows.h>

#include "platform/service.h"

namespace platform {
namespace {

#define SERVICE_FUNCTIONS(X)                                                                  \
    X(OpenSCManagerA) X(CreateServiceA) X(OpenServiceA) X(ChangeServiceConfig2A)              \
        X(DeleteService) X(StartServiceA) X(ControlService) X(QueryServiceStatus)             \
            X(CloseServiceHandle) X(StartServiceCtrlDispatcherA) X(RegisterServiceCtrlHandlerExA) \
                X(SetServiceStatus)

struct ServiceFunctions {
#define SERVICE_FUNCTION_FIELD(name) decltype(&::name) name;
    SERVICE_FUNCTIONS(SERVICE_FUNCTION_FIELD)
#undef SERVICE_FUNCTION_FIELD
};

const char kServiceFunctionNames[] =
#define SERVICE_FUNCTION_NAME(name) #name "\0"
    SERVICE_FUNCTIONS(SERVICE_FUNCTION_NAME)
#undef SERVICE_FUNCTION_NAME
    ;

ServiceFunctions g_functions;
int g_looked_up;  // 1 found, -1 missing

// The functions, or null (ERROR_PROC_NOT_FOUND) when advapi32 lacks one.
const ServiceFunctions* functions() {
    if (g_looked_up == 0) {
        g_looked_up = -1;
        HMODULE library = LoadLibraryA("advapi32.dll");
        if (library == nullptr) return nullptr;
        void** slot = reinterpret_cast<void**>(&g_functions);
        for (const char* name = kServiceFunctionNames; *name != '\0'; ++slot) {
            *slot = reinterpret_cast<void*>(GetProcAddress(library, name));
            if (*slot == nullptr) return nullptr;
            while (*name != '\0') ++name;
            ++name;
        }
        g_looked_up = 1;
    }
    if (g_looked_up < 0) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return &g_functions;
}

#define CALL_OR(fallback, name) \
    const ServiceFunctions* api = functions(); \
    if (api == nullptr) return fallback; \
    auto name = api->name

SERVICE_STATUS to_system(const ServiceStatus& status) {
    SERVICE_STATUS system{};
    system.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    system.dwCurrentState = status.state;
    system.dwControlsAccepted = status.controls_accepted;
    system.dwWin32ExitCode = status.exit_code;
    system.dwServiceSpecificExitCode = status.specific_exit_code;
    system.dwCheckPoint = status.check_point;
    system.dwWaitHint = status.wait_hint_ms;
    return system;
}

void from_system(const SERVICE_STATUS& system, ServiceStatus* status) {
    status->state = system.dwCurrentState;
    status->controls_accepted = system.dwControlsAccepted;
    status->exit_code = system.dwWin32ExitCode;
    status->specific_exit_code = system.dwServiceSpecificExitCode;
    status->check_point = system.dwCheckPoint;
    status->wait_hint_ms = system.dwWaitHint;
}

ServiceEntry g_entry;
ServiceControlHandler g_handler;

void WINAPI service_main(DWORD, LPSTR*) { g_entry(); }

DWORD WINAPI handler_bridge(DWORD control, DWORD, LPVOID, LPVOID) {
    if (control != SERVICE_CONTROL_STOP && control != SERVICE_CONTROL_SHUTDOWN &&
        control != SERVICE_CONTROL_INTERROGATE)
        return ERROR_CALL_NOT_IMPLEMENTED;
    g_handler(control);
    return NO_ERROR;
}

HANDLE open_inheritable(const char* path, DWORD access, DWORD disposition) {
    // Set field by field: an initialised aggregate would be copied from
    // writable data of its own.
    SECURITY_ATTRIBUTES inherit;
    inherit.nLength = sizeof inherit;
    inherit.lpSecurityDescriptor = nullptr;
    inherit.bInheritHandle = TRUE;
    return CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ServiceHandle open_service_manager(uint32_t access) {
    CALL_OR(nullptr, OpenSCManagerA);
    return OpenSCManagerA(nullptr, nullptr, access);
}

ServiceHandle create_service(ServiceHandle manager, const ServiceDefinition& definition) {
    CALL_OR(nullptr, CreateServiceA);
    return CreateServiceA(static_cast<SC_HANDLE>(manager), definition.name,
                          definition.display_name, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                          definition.start_type, SERVICE_ERROR_NORMAL, definition.image_path,
                          nullptr, nullptr, nullptr, nullptr, nullptr);
}

ServiceHandle open_service(ServiceHandle manager, const char* name, uint32_t access) {
    CALL_OR(nullptr, OpenServiceA);
    return OpenServiceA(static_cast<SC_HANDLE>(manager), name, access);
}

int set_service_description(ServiceHandle service, const char* description) {
    CALL_OR(0, ChangeServiceConfig2A);
    SERVICE_DESCRIPTIONA text = {const_cast<char*>(description)};
    return ChangeServiceConfig2A(static_cast<SC_HANDLE>(service), SERVICE_CONFIG_DESCRIPTION,
                                 &text);
}

int set_service_failure_actions(ServiceHandle service, uint32_t reset_seconds,
                                const ServiceAction* actions, uint32_t count) {
    CALL_OR(0, ChangeServiceConfig2A);
    // SC_ACTION is the same two 32-bit fields, type then delay.
    static_assert(sizeof(SC_ACTION) == sizeof(ServiceAction), "one action's layout");
    SERVICE_FAILURE_ACTIONSA failure = {};
    failure.dwResetPeriod = reset_seconds;
    failure.cActions = count;
    failure.lpsaActions = reinterpret_cast<SC_ACTION*>(const_cast<ServiceAction*>(actions));
    SERVICE_FAILURE_ACTIONS_FLAG flag = {TRUE};
    return ChangeServiceConfig2A(static_cast<SC_HANDLE>(service), SERVICE_CONFIG_FAILURE_ACTIONS,
                                 &failure) &&
           ChangeServiceConfig2A(static_cast<SC_HANDLE>(service),
                                 SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &flag);
}

int delete_service(ServiceHandle service) {
    CALL_OR(0, DeleteService);
    return DeleteService(static_cast<SC_HANDLE>(service));
}

int start_service(ServiceHandle service) {
    CALL_OR(0, StartServiceA);
    return StartServiceA(static_cast<SC_HANDLE>(service), 0, nullptr);
}

int stop_service(ServiceHandle service, ServiceStatus* status) {
    CALL_OR(0, ControlService);
    SERVICE_STATUS system{};
    if (!ControlService(static_cast<SC_HANDLE>(service), SERVICE_CONTROL_STOP, &system)) return 0;
    from_system(system, status);
    return 1;
}

int query_service_status(ServiceHandle service, ServiceStatus* status) {
    CALL_OR(0, QueryServiceStatus);
    SERVICE_STATUS system{};
    if (!QueryServiceStatus(static_cast<SC_HANDLE>(service), &system)) return 0;
    from_system(system, status);
    return 1;
}

int close_service_handle(ServiceHandle service) {
    if (service == nullptr) return 1;
    CALL_OR(0, CloseServiceHandle);
    return CloseServiceHandle(static_cast<SC_HANDLE>(service));
}

int run_service_dispatcher(const char* name, ServiceEntry entry) {
    CALL_OR(0, StartServiceCtrlDispatcherA);
    g_entry = entry;
    SERVICE_TABLE_ENTRYA table[] = {{const_cast<char*>(name), service_main}, {nullptr, nullptr}};
    return StartServiceCtrlDispatcherA(table);
}

ServiceStatusHandle register_service_handler(const char* name, ServiceControlHandler handler) {
    CALL_OR(nullptr, RegisterServiceCtrlHandlerExA);
    g_handler = handler;
    return RegisterServiceCtrlHandlerExA(name, handler_bridge, nullptr);
}

int set_service_status(ServiceStatusHandle handle, const ServiceStatus& status) {
    CALL_OR(0, SetServiceStatus);
    SERVICE_STATUS system = to_system(status);
    return SetServiceStatus(static_cast<SERVICE_STATUS_HANDLE>(handle), &system);
}

int open_own_console() {
    // A process the service manager starts has no console; one that has one
    // keeps it.
    if (!AllocConsole() && GetConsoleWindow() == nullptr) return 0;
    return SetConsoleCtrlHandler(nullptr, FALSE);
}

int send_console_ctrl_c() { return GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0); }

int redirect_standard_handles(const char* output_path, const char* error_path) {
    HANDLE input = open_inheritable("NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE output = open_inheritable(output_path, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS);
    HANDLE error = open_inheritable(error_path, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS);
    if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE ||
        error == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
        if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
        if (error != INVALID_HANDLE_VALUE) CloseHandle(error);
        SetLastError(code);
        return 0;
    }
    return SetStdHandle(STD_INPUT_HANDLE, input) && SetStdHandle(STD_OUTPUT_HANDLE, output) &&
           SetStdHandle(STD_ERROR_HANDLE, error);
}

int write_standard_output(const char* bytes, uint32_t count) {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE) return 0;
    DWORD written = 0;
    return WriteFile(output, bytes, count, &written, nullptr) && written == count;
}

int get_file_size(const char* path, uint32_t* size) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    *size = data.nFileSizeHigh != 0 ? 0xFFFFFFFFu : data.nFileSizeLow;
    return 1;
}

int replace_file(const char* from, const char* to) {
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING);
}

EventHandle create_event() { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }

int set_event(EventHandle event) { return SetEvent(event); }

int wait_for_handle(void* handle, uint32_t milliseconds) {
    const DWORD result = WaitForSingleObject(handle, milliseconds);
    return result == WAIT_OBJECT_0 ? kWaitEnded : result == WAIT_TIMEOUT ? kWaitTimedOut : kWaitFailed;
}

int wait_for_process_or_event(ProcessHandle process, EventHandle event) {
    HANDLE handles[] = {process, event};
    const DWORD result = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    return result == WAIT_OBJECT_0 ? 0 : result == WAIT_OBJECT_0 + 1 ? 1 : -1;
}

void sleep_ms(uint32_t milliseconds) { Sleep(milliseconds); }

}  // namespace platform
