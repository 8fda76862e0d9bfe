// The image's entry point: there is no C runtime to call us, so the loader
// jumps straight here.
#include "launcher/process_start.h"

extern "C" void __stdcall launcher_entry() { process_start(); }
