// A service's standard output and error: `<name>.out.log` and
// `<name>.err.log` beside the program (`<name>` its file name without
// ".exe"), which the child inherits, appended to. A log that has reached
// kServiceLogRollBytes when the service starts is moved to `<log>.1` first
// (one older generation kept, the one before it replaced), so a log holds
// what a run wrote after at most that much of earlier runs'.
#pragma once

#include <stdint.h>

#include "config/capacities.h"

enum : uint32_t {
    kServiceLogRollBytes = 10u * 1024 * 1024,
};

// The path of one log: `kind` is "out" or "err". 0 when the path would be
// longer than a path may be.
int service_log_path(const char* kind, char (&path)[kPathCapacity]);

// Rolls the two logs as they need and makes them the standard output and
// error, and the NUL device the standard input: 0, or the system's error
// code (ERROR_FILENAME_EXCED_RANGE, 206, for a path too long), its message
// written first.
uint32_t open_service_logs();
