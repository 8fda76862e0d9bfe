// The fake console: what was written to standard error and the control
// handlers added.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/fake/fake_world.h"

namespace fake {

struct ConsoleWorld {
    // False: the process has no standard error (write_standard_error fails).
    bool has_standard_error = true;
    // Read back.
    std::string standard_error;  // every byte written, in order
    std::vector<platform::ConsoleCtrlHandler> ctrl_handlers;
};

ConsoleWorld& console();

}  // namespace fake
