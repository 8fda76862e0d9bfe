// The launcher's own full path.
#pragma once

#include <stdint.h>

// Writes the main module's file path into `destination` (260 bytes) and
// gives the index of its last backslash; -1 when the module or its file name
// cannot be obtained, when the name fills the whole buffer (the system then
// cut it) or when it holds no backslash. On -1 the destination is empty.
int32_t get_launcher_path(char* destination);
