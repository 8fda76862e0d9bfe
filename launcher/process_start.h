// The process start: what runs before WinMain and after it.
#pragma once

// Derives the command tail and show state, runs the launch and ends the
// process with its status. Never returns.
[[noreturn]] void process_start();
