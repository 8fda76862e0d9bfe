// Starting the child: the Java runtime with the runtime argument string.
#pragma once

#include <stdint.h>

#include "platform/types.h"

// Changes to `working_dir` when it is set (with the drive record), tests
// that `runtime_exe_path` exists and starts it with `runtime_args`, without
// waiting. Gives the process handle, its thread handle already closed; or
// -1 (kInvalidHandle) with the error code in `start_error`. With
// `suspended_thread`, the child starts suspended and its thread handle is
// given there, for the caller to resume or close.
platform::ProcessHandle start_application(platform::ThreadHandle* suspended_thread = nullptr);
