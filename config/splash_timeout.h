// The splash time-out's accepted range, in seconds; the entry is a decimal
// entry (config/decimal_entry.h).
#pragma once

#include <stdint.h>

enum : int32_t {
    kSplashTimeoutMin = 1,
    kSplashTimeoutMax = 900,
};
