// The arithmetic that centres the splash window on the screen.
#pragma once

#include <stdint.h>

// The origin that centres the span [low, high) within [0, screen): half the
// free room, the division truncating toward zero (so -5 gives -2). Summed in
// 64 bits so that no rectangle can overflow it; for every rectangle the
// system hands out this equals the 32-bit sum. Out of line: the 64-bit
// arithmetic once is smaller than at each of its two calls.
__attribute__((noinline)) inline int32_t centred_origin(int32_t screen, int32_t low, int32_t high) {
    const int64_t room = static_cast<int64_t>(screen) + low - high;
    return static_cast<int32_t>(room / 2);
}
