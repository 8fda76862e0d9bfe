// A service file (entry 130 on) is its own Windows service host. Its
// commands, each the whole command tail, print one line on standard output:
//
//   --install    registers the program, its own full path in quotes and
//                kServiceMarker as the image path, with the start type,
//                display name, description and failure actions
//   --uninstall  stops it when it runs, then removes it
//   --start      starts it and waits while it is start-pending
//   --stop       stops it and waits while it is stop-pending
//   --status     0 running, 3 stopped, 1 for any other state or none
//
// Started by the service manager, the image path's marker comes first in
// the tail: the program then runs as the service (console_service_run.cpp)
// and the application gets the rest of the tail. Any other tail is the
// application's, as in every file.
#pragma once

#include <stdint.h>

#include "config/capacities.h"
#include "config/service_settings.h"
#include "platform/service.h"

// The first argument the service manager starts the program with.
inline constexpr const char kServiceMarker[] = SERVICE_MARKER;

// The service's settings, read from the configuration.
struct ServiceSettings {
    char name[kServiceNameCapacity];
    char display_name[kServiceNameCapacity];
    char description[kServiceDescriptionCapacity];
    uint32_t start_type;
    uint32_t stop_timeout_s;
    int32_t restart_on_failure;
    uint32_t restart_delay_s;
    uint32_t restarts_per_day;
};

extern ServiceSettings g_service;

// The console flavour's serve step (core/flavour.h).
int serve_service(const char* command_tail, int32_t* status);

// Reads g_service from the open configuration; the numbers out of their
// ranges, or missing, take their defaults. 0 when the name is missing.
int read_service_settings();

// The service's run under the service manager: the dispatcher, the status
// reports and the child. `tail` is the application's part of the command
// tail. Gives the process's exit status: the service's.
int32_t run_as_service(const char* tail);

// The failure actions for --install: restarts_per_day restarts after
// restart_delay, then none (the system repeats the last action for later
// failures). Gives their number; `actions` holds kRestartsPerDayMax + 1.
uint32_t service_failure_actions(platform::ServiceAction* actions);

// The text after `word` when the tail starts with it as a whole argument
// (followed by nothing or a blank), blanks skipped; null otherwise.
const char* after_argument(const char* tail, const char* word);

// Appends the decimal digits of `value`: as text::append.
int append_decimal(char* destination, uint32_t capacity, uint32_t value);
