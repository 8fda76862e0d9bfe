// The launcher comes in two flavours built from the same logic: the GUI
// launcher (javaw.exe, message boxes, splash and wait loop) and the console
// launcher (java.exe, one line on standard error, always waiting). What
// differs is this one table of constants; each image links in its own
// (launcher/image/), and the logic reads it through flavour().
#pragma once

#include <stdint.h>

#include "platform/types.h"

struct Flavour {
    // "gui" or "console", for the decision log.
    const char* name;
    // The runtime executable below a home folder: "\bin\javaw.exe" or
    // "\bin\java.exe". The bundled home, the installed runtimes and the
    // private copy all use it.
    const char* runtime_exe;
    // The two selection messages that name that executable.
    const char* bundled_runtime_missing;
    const char* installed_runtime_exe_missing;
    // How a failure reaches the user: a message box, or one line on
    // standard error.
    void (*report)(const char* text);
    // No runtime was found: `message` says so; the download page is opened,
    // or named in the message.
    void (*runtime_not_found)(const char* message);
    // After the configuration, before the start: the splash set-up, or
    // leaving console control events to the child. 0 ends the launch with
    // status 1 (its message shown).
    int (*before_start)(platform::ModuleHandle instance, int show_state);
    // After a successful start: the launcher's exit status.
    uint32_t (*after_start)();
    // Before the application is started again, its wait over: the wait set
    // up anew, the splash kept down. 0 ends the launch with status 1 (its
    // message shown).
    int (*before_restart)();
    // With the configuration open, before the runtime is looked for: 1 when
    // the command tail is the file's own business (a service's command, or
    // its run under the service manager), its status written; 0 for an
    // ordinary launch. Null in a flavour that has none.
    int (*serve)(const char* command_tail, int32_t* status);
};

// The flavour of this image.
const Flavour& flavour();
