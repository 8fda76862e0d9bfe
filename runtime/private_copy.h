// The private runtime copy: the runtime's javaw.exe copied under the
// launcher's own file name.
#pragma once

#include <stdint.h>

// Begins the private copy of the runtime in `runtime_home`, named after
// `launcher_path`, when `private_copy` is on: `runtime_exe_path` becomes
// the copy's path, and the copy's file is held open from here until
// release_private_copy_guard. When no copy can be made there,
// `runtime_exe_path` stays <home>\bin\javaw.exe, as the selection left it.
// The proof that the copy and its libraries are the runtime's own files
// then runs on a thread of its own, beside the rest of the launch, when it
// can (private_copy_awaited); else it is done here, whole. Never fails.
void begin_private_copy();
// 1 while the proof runs beside the launch: a child on the copy must be
// started suspended, and run only once await_private_copy proves it.
int private_copy_awaited();
// Waits for the proof: 1 when the copy is proven, 0 when it is not (a child
// started on it must never run). The proof beside the launch never
// replaces the copy's file, which a child may be mapping.
int await_private_copy();
// After await_private_copy gave 0, once no child runs from the copy's file:
// makes the copy again one by one, or leaves `runtime_exe_path`
// <home>\bin\javaw.exe.
void remake_private_copy();

// Lets go of whatever protects a fresh private copy until the child runs
// from it. The launch sequence calls it right after the start, whatever the
// start gave.
void release_private_copy_guard();
