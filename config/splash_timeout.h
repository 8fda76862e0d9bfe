// The number format of CFG_SPLASH_TIMEOUT (107).
#pragma once

#include <stdint.h>

// The accepted range of the splash time-out, in seconds.
enum : int32_t {
    kSplashTimeoutMin = 1,
    kSplashTimeoutMax = 900,
};

// Converts the entry's text: leading white space (blank, tab, line feed,
// vertical tab, form feed, carriage return) skipped, one optional sign, then
// decimal digits up to the first other byte; no digits give 0. Always
// decimal; whatever follows the digits is disregarded. Digits beyond what a
// 32-bit number holds stop adding (an entry holds at most 9 characters, so
// this never happens for a stored value).
int32_t parse_splash_timeout(const char* text);
