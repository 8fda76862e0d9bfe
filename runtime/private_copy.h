// The private runtime copy: the runtime's javaw.exe copied under the
// launcher's own file name.
#pragma once

#include <stdint.h>

// Turns the runtime home in `runtime_path` (260 bytes) into the path of the
// executable to start: the private copy when `private_copy` is on and it can
// be made or reused, else <home>\bin\javaw.exe. Never fails.
void prepare_runtime_exe(int32_t private_copy, const char* launcher_path, int32_t last_backslash,
                         char* runtime_path);

// Lets go of whatever protects a fresh private copy until the child runs
// from it. The launch sequence calls it right after the start, whatever the
// start gave.
void release_private_copy_guard();
