// The fake named objects and hand-over area: the mutexes that exist by name,
// the handles given to other processes, the foreground allowances, and a
// clock that the fake sleep moves on.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/fake/fake_world.h"

namespace fake {

struct Duplication {
    void* handle;   // the launcher's own handle
    void* process;  // the process it was given to
};

struct InstanceWorld {
    // The named mutexes that exist, by name, with the number of handles on
    // each (a running instance's counts one).
    std::map<std::string, int> mutexes;
    // Names another user's process holds: opening one is refused (5).
    std::set<std::string> foreign;
    // The open handles the launcher got, by handle: the object's name.
    std::map<void*, std::string> open;
    uint32_t session = 1;
    bool session_unknown = false;  // ProcessIdToSessionId fails
    std::vector<Duplication> duplicated;
    std::vector<uint32_t> allowed_foreground;  // process ids, in order
    // GetTickCount; each sleep adds its milliseconds.
    uint32_t tick = 100000;
    std::vector<uint32_t> sleeps;
    // Runs after each sleep: the running instance's part of a test (taking
    // a request, ending).
    std::function<void()> during_sleep;
    // GetProcessId of every child: this, then one more per child.
    uint32_t first_child_id = 5000;
};

InstanceWorld& instance();
// Closes a handle of this area; false when `handle` is none of its.
bool close_instance_handle(void* handle);

}  // namespace fake
