#include "launcher/process_start.h"

#include "platform/process.h"

void process_start() { platform::exit_process(0); }
