// The single instance's time-out (CFG_SINGLE_INSTANCE_TIMEOUT, 124): the
// seconds a later launch waits for the running application to take its
// request. The packer holds a value to this range; the launcher reads a
// missing or out-of-range entry as the default.
#pragma once

enum : int {
    kInstanceTimeoutMin = 1,
    kInstanceTimeoutMax = 900,
    kInstanceTimeoutDefault = 10,
};
