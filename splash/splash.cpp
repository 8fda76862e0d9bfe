#include "splash/splash.h"

// Placeholder until the splash window and the wait loop are built: neither is
// on, so the launcher ends right after the start.
int show_splash(platform::ModuleHandle, int) { return 1; }

uint32_t run_wait_loop() { return 0; }
