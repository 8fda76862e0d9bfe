// One running application per logon session or per machine
// (single_instance): the first launch takes the identity, a named mutex,
// and gives it to the application it starts, so that the name lives exactly
// as long as the application; a later launch finds the name taken, offers
// its folder and arguments as a request file in the instance folder, which
// the application takes by renaming it, and ends. A request not taken in
// time is taken back, and that launch starts the application itself: a
// launch is never lost, and no request is delivered twice.
#pragma once

#include "platform/types.h"

enum class InstanceStep {
    start_here,   // start the application (as the first instance or not)
    handed_over,  // the running application has the request: end with 0
    failed,       // its message shown: end with status 1
};

// Reads single_instance (122), single_instance_name (123) and
// single_instance_timeout (124). Off: start_here, with no platform call.
// The first instance gets the folder in `instance_folder`, for the
// application's system property, and the mutex in `instance_mutex`.
InstanceStep take_single_instance(const char* command_tail);

// After the first instance's start: the identity duplicated into `child`
// and its process id written for later launches' foreground allowance. The
// launcher's own handle stays open until it ends. Failures are logged
// only: the application runs either way.
void keep_instance_identity(platform::ProcessHandle child);
