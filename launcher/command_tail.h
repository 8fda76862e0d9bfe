// The command tail: the process command line without the program name.
#pragma once

// Gives the tail within `command_line` (null counts as empty): the program
// name is skipped (a double quote toggles quoting and belongs to the name;
// outside quotes it ends at the first byte of code 1 to 32), then every byte
// of code 1 to 32; the rest of the line is the tail, unchanged.
//
// The walk goes byte by byte. A double-byte character of the ANSI code page
// is never split by it: no code page's trail byte is a double quote or a
// code of 1 to 32, so each byte of such a character counts as a name byte,
// exactly as the character would.
const char* command_tail(const char* command_line);
