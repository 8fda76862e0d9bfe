// Restart on request: an application the launcher waits for that ends with
// the packed restart_exit_code is started again with the same command line,
// at most restart_limit times in a row in one launch. Nothing is kept
// between launches.
#pragma once

#include <stdint.h>

// Whether the application that ended with `*status` is to be started again:
// 1, the restart counted and logged. 0 when the launcher ends with
// `*status`: the status itself, or 1 once the limit's message is shown.
// Without the wait, a status of 0 or no restart_exit_code, nothing is read
// beyond that entry. Entries the packer would refuse (a status outside 2 to
// 255, a limit outside 0 to 100) count as missing.
int restart_asked(uint32_t* status);
