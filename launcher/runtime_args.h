// The runtime argument string: runtime options, -jar with the launcher's own
// path, the application arguments and the command tail.
#pragma once

#include "platform/types.h"

// The system property that names the single instance's folder to the
// application.
#define INSTANCE_FOLDER_PROPERTY "corvanel.instance.dir"

// Builds `runtime_args` from CFG_APP_ARGUMENTS (202) and CFG_RUNTIME_OPTIONS
// (201), read in this order through `config_module`, the launcher's path and
// `command_tail`, and the single instance's folder before -jar when this
// launch holds the identity; the two entries' variables replaced (launcher/expand_variables.h)
// when `expand_variables` is on.
// 1 when the whole string fits its 2048 bytes; 0 when it would not, or when
// an entry is too long for its own destination (nothing is ever cut).
int build_runtime_args(const char* command_tail);
