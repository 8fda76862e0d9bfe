// The launch from end to end.
#pragma once

#include <stdint.h>

#include "platform/types.h"

// The program entry: prepares the launch, sets up the splash, starts the
// child and gives the exit status (1 after any failure, whose message has
// been shown). The previous instance is ignored.
int32_t WinMain(platform::ModuleHandle instance, platform::ModuleHandle previous_instance,
                const char* command_tail, int show_state);

// What prepare_launch gives when a running instance took the launch over.
constexpr int kHandedOver = 2;

// Finds the launcher's own file, reads the configuration through it, hands
// the launch to a running single instance or selects the runtime, settles
// its executable and builds the runtime argument string: 1, kHandedOver, or
// 0 after its message.
int prepare_launch(const char* command_tail);
// Its two steps: the launcher's own file, the decision log, the
// configuration's module and the message title (1, or 0 after its
// message); then the rest (1, kHandedOver, or 0 after its message).
int open_own_file();
int prepare_runtime(const char* command_tail);
// Frees the configuration's module and starts the child: 1, or 0 after
// its message.
int start_first_child();
