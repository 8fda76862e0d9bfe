// The fake shell area: every shell_execute call, recorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fake/fake_world.h"

namespace fake {

struct ShellCall {
    std::string verb;
    std::string file;
    int show;
};

struct ShellWorld {
    intptr_t result = 42;  // above 32: success
    std::vector<ShellCall> executed;
};

ShellWorld& shell();

}  // namespace fake
