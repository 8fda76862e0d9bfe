// The text that names why the child could not be started.
#pragma once

#include <stdint.h>

// The error text for a Windows error code of the failed existence test or
// start ("No such file or directory", "Permission denied", ...); "Invalid
// argument" for every code not in the table.
const char* error_text(uint32_t code);
