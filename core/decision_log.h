// The decision log, for support: with the environment variable CORVANEL_LOG
// set, the launch writes one line per decision it makes (the entries read,
// each runtime considered, the private copy, the working folder, the command
// line, the start and the exit status, every failure with its system error
// code) to a file: "1" names <launcher name without extension>-<process
// id>.log in %TEMP%, anything else is the file's path. Lines end in CR LF;
// their texts are the launcher's own, in its ANSI code page (UTF-8 under the
// built-in manifest). The file is appended to, never cut.
//
// Unset, or a file that cannot be opened: no log, and each call below
// returns at once, with no platform call. A write that fails loses that
// piece of the line and nothing else: the log never changes a launch.
#pragma once

#include <stdint.h>

// Opens the log when CORVANEL_LOG asks for one; the launcher's path must be
// known (an unknown one names the file after "corvanel").
void open_decision_log();

// Pieces of one line, and its end.
void log_text(const char* text);
// `text` with each line break written as a blank.
void log_on_one_line(const char* text);
void log_number(uint32_t value);
void log_end();

// A whole line: `label`, then `value`.
void log_line(const char* label, const char* value);
// A whole line: `label`, then `value` in decimal.
void log_line_number(const char* label, uint32_t value);

// The decimal digits of `value` at the end of `digits`: gives their start.
char* decimal_text(uint32_t value, char (&digits)[11]);
