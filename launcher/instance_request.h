// The request that a later launch hands to the running instance of its
// application: the folder it was started in, then each argument of its
// command tail as the application would have got it on its own command
// line, every field in the launcher's code page (UTF-8 under the packer's
// manifest) and ended by a NUL. No argument can hold a NUL, so the fields
// read back unchanged whatever they hold.
#pragma once

#include <stdint.h>

struct Request {
    char* bytes;
    uint32_t capacity;
    uint32_t length;  // the bytes filled so far
};

// Appends `field` and its NUL: 1, or 0 when they do not fit (then nothing is
// added).
int append_request_field(Request& request, const char* field);

// Appends each argument of `command_tail` as its own field, split as the
// Microsoft C runtime splits a command line: blanks and tabs outside quotes
// part the arguments; a quote starts or ends a quoted part; inside one, two
// quotes give one; 2n backslashes before a quote give n and the quote does
// its work, 2n+1 give n and a quote of the argument's own; other
// backslashes are themselves. 1, or 0 when the arguments do not fit (the
// request then holds what it held before).
int append_request_arguments(Request& request, const char* command_tail);
