// The number format of the decimal entries: the splash time-out
// (CFG_SPLASH_TIMEOUT, 107) and the runtime width (CFG_RUNTIME_BITS, 115).
#pragma once

#include <stdint.h>

// Converts the entry's text: leading white space (blank, tab, line feed,
// vertical tab, form feed, carriage return) skipped, one optional sign, then
// decimal digits up to the first other byte; no digits give 0. Always
// decimal; whatever follows the digits is disregarded. Digits beyond what a
// 32-bit number holds stop adding (an entry holds at most 9 characters, so
// this never happens for a stored value).
int32_t parse_decimal_entry(const char* text);
