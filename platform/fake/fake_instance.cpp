// The fake named objects and hand-over operations (platform/instance.h).
#include "platform/fake/fake_instance.h"

#include "platform/fake/fake_process.h"
#include "platform/instance.h"

namespace fake {

// Simulates named mutexes, handles given to children, process ids, foreground permission and time
// against one shared InstanceWorld, which a test fills in beforehand and reads afterwards. Most
// operations first ask fake::enter whether to fail, and then return with the injected error before
// changing anything; sleep and get_tick_count ignore its answer. The counts in mutexes and the
// handles in open belong together: creating a mutex adds to both and closing takes from both,
// while a duplicate raises the count alone.
InstanceWorld& instance() {
    static InstanceWorld world;
    return world;
}

void reset_instance() { instance() = InstanceWorld{}; }

// The name disappears only when its count reaches zero. Two creates of one name give 2, so the
// first close leaves 1 and a later create still reports the mutex as existing.
bool close_instance_handle(void* handle) {
    auto& world = instance();
    const auto found = world.open.find(handle);
    if (found == world.open.end()) return false;
    if (--world.mutexes[found->second] == 0) world.mutexes.erase(found->second);
    // Erased last, because the name used just above is read through this iterator.
    world.open.erase(found);
    return true;
}

}  // namespace fake

namespace platform {

MutexHandle create_named_mutex(const char* name, int* existed) {
    const std::string given = name == nullptr ? "(null)" : name;
    auto& world = fake::instance();
    *existed = 0;
    if (fake::enter("create_named_mutex", given)) {
        fake::set_last_error(fake::injected_error());
        return nullptr;
    }
    if (world.foreign.count(given)) {
        fake::set_last_error(kErrorAccessDenied);
        return nullptr;
    }
    *existed = world.mutexes.count(given) ? 1 : 0;
    // Counted only after existence was read: the index operator inserts a missing name, so the
    // other order would report every new mutex as existing.
    ++world.mutexes[given];
    void* handle = fake::new_handle();
    world.open[handle] = given;
    // Set on success too, so the last error tells a new name (0) from a known one and keeps no
    // older code.
    fake::set_last_error(*existed ? uint32_t{kErrorAlreadyExists} : uint32_t{0});
    return handle;
}

int duplicate_handle_into(ProcessHandle process, void* handle) {
    auto& world = fake::instance();
    if (fake::enter("duplicate_handle_into", fake::hex(reinterpret_cast<uintptr_t>(process)) + " " +
                                                 fake::hex(reinterpret_cast<uintptr_t>(handle)))) {
        fake::set_last_error(fake::injected_error());
        return 0;
    }
    const auto found = world.open.find(handle);
    if (found == world.open.end() || fake::child_of(process) == nullptr) {
        fake::set_last_error(6);  // ERROR_INVALID_HANDLE
        return 0;
    }
    // The child's handle keeps the object while the child runs.
    ++world.mutexes[found->second];
    world.duplicated.push_back({handle, process});
    return 1;
}

uint32_t get_process_id(ProcessHandle process) {
    if (fake::enter("get_process_id", fake::hex(reinterpret_cast<uintptr_t>(process)))) {
        fake::set_last_error(fake::injected_error());
        return 0;
    }
    auto& children = fake::process().children;
    // The id comes from the position in the start order: with first_child_id 5000 the third child
    // has 5002. Removing or reordering children would change the ids of the others.
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i].process == process)
            return fake::instance().first_child_id + static_cast<uint32_t>(i);
    fake::set_last_error(6);
    return 0;
}

int get_session_id(uint32_t* session) {
    if (fake::enter("get_session_id", "") || fake::instance().session_unknown) {
        fake::set_last_error(fake::injected_error());
        return 0;
    }
    *session = fake::instance().session;
    return 1;
}

int allow_set_foreground_window(uint32_t process_id) {
    if (fake::enter("allow_set_foreground_window", std::to_string(process_id))) {
        fake::set_last_error(fake::injected_error());
        return 0;
    }
    fake::instance().allowed_foreground.push_back(process_id);
    return 1;
}

void sleep(uint32_t milliseconds) {
    fake::enter("sleep", std::to_string(milliseconds));
    auto& world = fake::instance();
    world.sleeps.push_back(milliseconds);
    world.tick += milliseconds;
    // Called after the clock has moved, so the hook already sees the time at the end of the sleep.
    if (world.during_sleep) world.during_sleep();
}

uint32_t get_tick_count() {
    fake::enter("get_tick_count", "");
    return fake::instance().tick;
}

}  // namespace platform
