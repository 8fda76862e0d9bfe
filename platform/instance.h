// Named objects that several launches of one program share, and what one
// process grants another: the identity of a running instance and the
// foreground for it.
#pragma once

#include "platform/types.h"

namespace platform {

using MutexHandle = void*;

// CreateMutexA with default security, not owned, named `name` (in the
// "Local\" or "Global\" namespace). Gives the handle, with `existed` 1 when
// another process made the object first (ERROR_ALREADY_EXISTS), 0 when this
// call made it; null when it can be neither made nor opened (the error code
// in get_last_error: 5, ERROR_ACCESS_DENIED, for an object of that name that
// another user or a higher integrity level holds). Closed with close_handle.
MutexHandle create_named_mutex(const char* name, int* existed);
// DuplicateHandle of `handle` from this process into `process`, with the
// same access and not inheritable: that process then holds the object for
// as long as it runs (nothing is told to it), and no process it starts
// inherits it. 1, or 0 (error code in get_last_error).
int duplicate_handle_into(ProcessHandle process, void* handle);
// GetProcessId: the id of the process `process`, 0 on failure.
uint32_t get_process_id(ProcessHandle process);
// ProcessIdToSessionId of this process: 1 with the session's id written, or
// 0.
int get_session_id(uint32_t* session);
// AllowSetForegroundWindow(process_id) (user32, loaded when first needed):
// lets that process bring a window of its own to the front. 1, or 0.
int allow_set_foreground_window(uint32_t process_id);
// Sleep.
void sleep(uint32_t milliseconds);
// GetTickCount: milliseconds since the system started, wrapping at 2^32.
uint32_t get_tick_count();

}  // namespace platform
