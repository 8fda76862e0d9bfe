// The private runtime copy: the runtime's javaw.exe copied under the
// launcher's own file name.
#pragma once

#include <stdint.h>

// Turns the runtime home in `runtime_path` into the path of the executable
// to start: the private copy named after `launcher_path` when
// `private_copy` is on and it can be made or reused, else
// <home>\bin\javaw.exe. Never fails.
void prepare_runtime_exe();

// Lets go of whatever protects a fresh private copy until the child runs
// from it. The launch sequence calls it right after the start, whatever the
// start gave.
void release_private_copy_guard();
