// The process start: what runs before WinMain and after it.
#pragma once

#include "platform/process.h"

// The show state handed to WinMain: the start-up information's show-window
// value when its flags carry it, else SW_SHOWDEFAULT (10).
int show_state_of(const platform::StartupInfo& info);

// Derives the command tail and show state, runs the launch and ends the
// process with its status. Never returns.
[[noreturn]] void process_start();
