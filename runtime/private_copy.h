// The private runtime copy: the runtime's javaw.exe copied under the
// launcher's own file name.
#pragma once

#include <stdint.h>

// The executable to start: the private copy of the runtime in
// `runtime_home`, named after `launcher_path`, into `runtime_exe_path` when
// `private_copy` is on and it can be made or reused; else `runtime_exe_path`
// stays <home>\bin\javaw.exe, as the selection left it. Never fails.
void prepare_runtime_exe();

// Lets go of whatever protects a fresh private copy until the child runs
// from it. The launch sequence calls it right after the start, whatever the
// start gave.
void release_private_copy_guard();
