// The launcher's text capacities, each counting the terminating NUL. The
// launcher sizes its buffers with them and the packer refuses a value that
// would not fit (a value holds at most capacity - 1 bytes).
//
// Windows limits paths and command lines in UTF-16 units, the texts here are
// bytes of the ANSI code page, UTF-8 under the packer's manifest, where a
// unit takes at most three bytes (a character outside the basic plane four
// bytes for its two units). A buffer for a limit of n units therefore holds
// 3 * n bytes and its NUL; the limit itself is checked in units.
#pragma once

#include <stdint.h>

// The bytes that hold any text of `units` UTF-16 units, and its NUL.
constexpr uint32_t bytes_for_units(uint32_t units) { return 3 * units + 1; }

enum : uint32_t {
    // A path without long-path support: MAX_PATH (260) units with the NUL.
    kMaxPathUnits = 259,
    // CreateProcess takes a command line of 32,767 units, its NUL included.
    kMaxCommandLineUnits = 32766,
    // The runtime executable below a home, "\bin\javaw.exe", in units.
    kRuntimeExeUnits = 14,
};

enum : uint32_t {
    kTitleCapacity = 128,
    kPathCapacity = bytes_for_units(kMaxPathUnits),  // 778
    kVersionCapacity = 128,
    kMessageCapacity = 1024,
    // Registry names (at most 255 units) and values such as a home folder.
    kRegistryTextCapacity = 1024,
    kCommandLineCapacity = bytes_for_units(kMaxCommandLineUnits),  // 98,299
    // The runtime options, the application's arguments and the runtime
    // arguments are each a part of the command line, and may take all of it;
    // what the whole takes is checked in units.
    kAppArgumentsCapacity = kCommandLineCapacity,
    kRuntimeArgsCapacity = kCommandLineCapacity,
    kFlagCapacity = 10,
    // A runtime folder leaves room in a path for "\bin\javaw.exe".
    kMaxRuntimeDirUnits = kMaxPathUnits - kRuntimeExeUnits,  // 245
    kRuntimeDirCapacity = bytes_for_units(kMaxRuntimeDirUnits),  // 736
    // The download page's address is read into a message-sized buffer.
    kUrlCapacity = kMessageCapacity,
    // The splash time-out's digits are read into a flag-sized buffer.
    kSplashTimeoutCapacity = kFlagCapacity,
    // The service's other numbers, digits in a flag-sized buffer too.
    kNumberCapacity = kFlagCapacity,
    // The service manager takes a service name and a display name of 256
    // characters; the name is ASCII, the display name is held to 256 bytes.
    kServiceNameCapacity = 257,
    kServiceDescriptionCapacity = kMessageCapacity,
};

static_assert(kRegistryTextCapacity >= kPathCapacity, "a registry value holds any path");
