// The fake service manager and the service run's operations
// (platform/service.h).
#include "platform/fake/fake_service.h"

#include "platform/fake/fake_files.h"
#include "platform/fake/fake_process.h"

namespace fake {
namespace {

std::map<void*, std::string> g_service_handles;  // an open service: its name
std::map<void*, bool> g_events;                  // an event: set
platform::ServiceControlHandler g_handler = nullptr;

std::string handle_text(void* handle) { return hex(reinterpret_cast<uintptr_t>(handle)); }

InstalledService* service_of(void* handle) {
    const auto found = g_service_handles.find(handle);
    if (found == g_service_handles.end()) return nullptr;
    const auto service = fake::service().services.find(found->second);
    return service == fake::service().services.end() ? nullptr : &service->second;
}

bool failed(const char* op, const std::string& detail) {
    if (!enter(op, detail)) return false;
    set_last_error(injected_error());
    return true;
}

void deliver(uint32_t control) {
    if (g_handler != nullptr) g_handler(control);
}

// A service that has stopped and is marked for deletion goes.
void settle_deletion() {
    auto& services = fake::service().services;
    for (auto it = services.begin(); it != services.end();)
        it = it->second.marked_for_deletion && it->second.state == platform::kServiceStopped
                 ? services.erase(it)
                 : std::next(it);
}

}  // namespace

ServiceWorld& service() {
    static ServiceWorld instance;
    return instance;
}

void reset_service() {
    service() = ServiceWorld{};
    g_service_handles.clear();
    g_events.clear();
    g_handler = nullptr;
}

}  // namespace fake

namespace platform {

ServiceHandle open_service_manager(uint32_t access) {
    if (fake::failed("open_service_manager", fake::hex(access))) return nullptr;
    if (fake::service().manager_error != 0) {
        fake::set_last_error(fake::service().manager_error);
        return nullptr;
    }
    void* handle = fake::new_handle();
    fake::g_service_handles[handle] = "";
    return handle;
}

ServiceHandle create_service(ServiceHandle, const ServiceDefinition& definition) {
    if (fake::failed("create_service", std::string(definition.name) + " " + definition.image_path))
        return nullptr;
    auto& services = fake::service().services;
    if (services.count(definition.name)) {
        fake::set_last_error(services.at(definition.name).marked_for_deletion ? 1072u
                                                                                : uint32_t{kErrorServiceExists});
        return nullptr;
    }
    fake::InstalledService& service = services[definition.name];
    service.display_name = definition.display_name;
    service.image_path = definition.image_path;
    service.start_type = definition.start_type;
    void* handle = fake::new_handle();
    fake::g_service_handles[handle] = definition.name;
    return handle;
}

ServiceHandle open_service(ServiceHandle, const char* name, uint32_t access) {
    if (fake::failed("open_service", std::string(name) + " " + fake::hex(access))) return nullptr;
    if (!fake::service().services.count(name)) {
        fake::set_last_error(kErrorServiceDoesNotExist);
        return nullptr;
    }
    void* handle = fake::new_handle();
    fake::g_service_handles[handle] = name;
    return handle;
}

int set_service_description(ServiceHandle handle, const char* description) {
    if (fake::failed("set_service_description", description)) return 0;
    fake::InstalledService* service = fake::service_of(handle);
    if (service == nullptr) return fake::set_last_error(6), 0;
    service->description = description;
    return 1;
}

int set_service_failure_actions(ServiceHandle handle, uint32_t reset_seconds,
                                const ServiceAction* actions, uint32_t count) {
    if (fake::failed("set_service_failure_actions", std::to_string(count))) return 0;
    fake::InstalledService* service = fake::service_of(handle);
    if (service == nullptr) return fake::set_last_error(6), 0;
    service->has_failure_actions = true;
    service->reset_seconds = reset_seconds;
    service->failure_actions.assign(actions, actions + count);
    service->failure_actions_flag = true;
    return 1;
}

int delete_service(ServiceHandle handle) {
    if (fake::failed("delete_service", fake::handle_text(handle))) return 0;
    fake::InstalledService* service = fake::service_of(handle);
    if (service == nullptr) return fake::set_last_error(6), 0;
    if (service->marked_for_deletion) return fake::set_last_error(1072), 0;
    service->marked_for_deletion = true;
    fake::settle_deletion();
    return 1;
}

int start_service(ServiceHandle handle) {
    if (fake::failed("start_service", fake::handle_text(handle))) return 0;
    fake::InstalledService* service = fake::service_of(handle);
    if (service == nullptr) return fake::set_last_error(6), 0;
    if (service->state != kServiceStopped) return fake::set_last_error(1056), 0;
    service->state = kServiceStartPending;
    service->pending_queries = fake::service().start_pending_queries;
    return 1;
}

int stop_service(ServiceHandle handle, ServiceStatus* status) {
    if (fake::failed("stop_service", fake::handle_text(handle))) return 0;
    fake::InstalledService* service = fake::service_of(handle);
    if (service == nullptr) return fake::set_last_error(6), 0;
    if (service->state == kServiceStopped) return fake::set_last_error(kErrorServiceNotActive), 0;
    service->state = kServiceStopPending;
    service->pending_queries = fake::service().stop_pending_queries;
    *status = ServiceStatus{service->state, 0, 0, 0, 0, 0};
    return 1;
}

int query_service_status(ServiceHandle handle, ServiceStatus* status) {
    if (fake::failed("query_service_status", fake::handle_text(handle))) return 0;
    fake::InstalledService* service = fake::service_of(handle);
    if (service == nullptr) return fake::set_last_error(6), 0;
    if (service->pending_queries > 0) {
        --service->pending_queries;
    } else if (service->state == kServiceStartPending) {
        service->state = fake::service().start_fails ? kServiceStopped : kServiceRunning;
    } else if (service->state == kServiceStopPending) {
        service->state = kServiceStopped;
    }
    *status = ServiceStatus{service->state, 0, 0, 0, 0, 0};
    return 1;
}

int close_service_handle(ServiceHandle handle) {
    if (handle == nullptr) return 1;
    fake::enter("close_service_handle", fake::handle_text(handle));
    fake::g_service_handles.erase(handle);
    fake::settle_deletion();
    return 1;
}

int run_service_dispatcher(const char* name, ServiceEntry entry) {
    if (fake::failed("run_service_dispatcher", name)) return 0;
    if (!fake::service().started_by_manager) {
        fake::set_last_error(kErrorNotStartedByManager);
        return 0;
    }
    fake::service().dispatcher_name = name;
    entry();
    return 1;
}

ServiceStatusHandle register_service_handler(const char* name, ServiceControlHandler handler) {
    if (fake::failed("register_service_handler", name)) return nullptr;
    fake::service().handler_name = name;
    fake::g_handler = handler;
    return fake::new_handle();
}

int set_service_status(ServiceStatusHandle, const ServiceStatus& status) {
    if (fake::failed("set_service_status", std::to_string(status.state))) return 0;
    fake::service().reports.push_back(status);
    if (fake::service().stop_at_state != 0 && status.state == fake::service().stop_at_state) {
        fake::service().stop_at_state = 0;
        fake::deliver(kServiceControlStop);
    }
    return 1;
}

int open_own_console() {
    if (fake::failed("open_own_console", "")) return 0;
    fake::service().console_opened = true;
    return 1;
}

int send_console_ctrl_c() {
    if (fake::failed("send_console_ctrl_c", "")) return 0;
    ++fake::service().ctrl_c_sent;
    if (fake::service().child_ignores_ctrl_c) return 1;
    for (fake::Child& child : fake::process().children) {
        if (child.ended) continue;
        child.exit_status = fake::service().ctrl_c_exit_status;
        child.ended = true;
    }
    return 1;
}

int redirect_standard_handles(const char* output_path, const char* error_path) {
    if (fake::failed("redirect_standard_handles", std::string(output_path) + " " + error_path))
        return 0;
    fake::service().output_log = output_path;
    fake::service().error_log = error_path;
    return 1;
}

int write_standard_output(const char* bytes, uint32_t count) {
    if (fake::failed("write_standard_output", std::string(bytes, count))) return 0;
    fake::service().standard_output.append(bytes, count);
    return 1;
}

int get_file_size(const char* path, uint32_t* size) {
    if (fake::failed("get_file_size", path)) return 0;
    const fake::Entry* file = fake::files().find(path);
    if (file == nullptr || file->folder) return fake::set_last_error(2), 0;
    *size = file->size;
    return 1;
}

int replace_file(const char* from, const char* to) {
    if (fake::failed("replace_file", std::string(from) + " " + to)) return 0;
    fake::service().replaced.emplace_back(from, to);
    return 1;
}

EventHandle create_event() {
    if (fake::failed("create_event", "")) return nullptr;
    void* handle = fake::new_handle();
    fake::g_events[handle] = false;
    return handle;
}

int set_event(EventHandle event) {
    if (fake::failed("set_event", fake::handle_text(event))) return 0;
    fake::g_events[event] = true;
    return 1;
}

int wait_for_handle(void* handle, uint32_t milliseconds) {
    if (fake::failed("wait_for_handle", fake::handle_text(handle) + " " +
                                            std::to_string(milliseconds)))
        return kWaitFailed;
    fake::service().timed_waits_ms.push_back(milliseconds);
    if (const auto event = fake::g_events.find(handle); event != fake::g_events.end())
        return event->second ? kWaitEnded : kWaitTimedOut;
    const fake::Child* child = fake::child_of(handle);
    if (child == nullptr) return fake::set_last_error(6), kWaitFailed;
    return child->ended ? kWaitEnded : kWaitTimedOut;
}

int wait_for_process_or_event(ProcessHandle process, EventHandle event) {
    if (fake::failed("wait_for_process_or_event", fake::handle_text(process))) return -1;
    fake::Child* child = fake::child_of(process);
    if (child == nullptr || !fake::g_events.count(event)) return fake::set_last_error(6), -1;
    if (fake::service().stop_while_running) {
        fake::service().stop_while_running = false;
        fake::deliver(kServiceControlStop);
    }
    if (fake::g_events[event]) return 1;
    if (!child->ended) child->exit_status = fake::process().exit_status_at_wait;
    child->ended = true;
    return 0;
}

int terminate_process(ProcessHandle process, uint32_t status) {
    if (fake::failed("terminate_process", fake::handle_text(process))) return 0;
    fake::Child* child = fake::child_of(process);
    if (child == nullptr) return fake::set_last_error(6), 0;
    fake::service().terminated.push_back(status);
    if (!child->ended) child->exit_status = status;
    child->ended = true;
    // An ended process maps its image no more, unless another one runs it.
    bool mapped = false;
    for (const fake::Child& other : fake::process().children) {
        mapped = mapped || (!other.ended && other.image_path == child->image_path);
    }
    fake::Entry* image = fake::files().find(child->image_path);
    if (image != nullptr && !mapped) image->in_use = false;
    return 1;
}

void sleep_ms(uint32_t milliseconds) {
    fake::enter("sleep_ms", std::to_string(milliseconds));
    fake::service().slept_ms += milliseconds;
}

}  // namespace platform
