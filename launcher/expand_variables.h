// Variables in the packed options, arguments and working folder: %NAME% is
// the environment variable's value, %EXEDIR% the launcher's own folder and
// %EXEFILE% its full path (both names in any letter case), %% one %. A name
// that is not set, or one of 128 bytes or more, stays as written with its
// two percent signs, as cmd leaves it; so does a % with no closing one.
#pragma once

#include <stdint.h>

// Appends `source`, its variables replaced, to the text in `destination` of
// `capacity` bytes: 1, or 0 with the text as it was when the result would
// not fit (nothing is ever cut).
int append_expanded(char* destination, uint32_t capacity, const char* source);
