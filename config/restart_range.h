// The ranges of the restart on request: the status that asks for a restart
// (restart_exit_code, 126) and how many restarts in a row one launch makes
// at most (restart_limit, 127). Both are decimal entries
// (config/decimal_entry.h).
#pragma once

#include <stdint.h>

enum : int32_t {
    // 0 is success and 1 the status the runtime itself ends with when it
    // fails (an uncaught exception, a jar it cannot open): neither may ask
    // for a restart. Up to 255, a status every system passes on whole;
    // Windows' "still running" (259) stays out of reach.
    kRestartExitCodeMin = 2,
    kRestartExitCodeMax = 255,
    kRestartLimitMin = 0,
    kRestartLimitMax = 100,
    // Without restart_limit.
    kRestartLimitDefault = 5,
};
