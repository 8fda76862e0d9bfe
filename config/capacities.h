// The launcher's text capacities, each counting the terminating NUL. The
// launcher sizes its buffers with them and the packer refuses a value that
// would not fit (a value holds at most capacity - 1 characters).
#pragma once

#include <stdint.h>

enum : uint32_t {
    kTitleCapacity = 128,
    kPathCapacity = 260,
    kVersionCapacity = 128,
    kMessageCapacity = 1024,
    kRegistryTextCapacity = 1024,
    kAppArgumentsCapacity = 1024,
    kRuntimeArgsCapacity = 2048,
    kFlagCapacity = 10,
    // A runtime folder leaves room in a path for "\bin\javaw.exe" (14).
    kRuntimeDirCapacity = kPathCapacity - 14,
    // The download page's address is read into a message-sized buffer.
    kUrlCapacity = kMessageCapacity,
    // The splash time-out's digits are read into a flag-sized buffer.
    kSplashTimeoutCapacity = kFlagCapacity,
};
