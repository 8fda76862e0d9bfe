// The options file: runtime options an administrator adds on one machine,
// read when the file is packed with CFG_OPTIONS_FILE (118). "beside" reads
// <launcher name without extension>.options beside the launcher; "user"
// reads %APPDATA%\<folder>\<name>.options, the folder CFG_OPTIONS_FOLDER
// (119) or, without it, the launcher's name without extension.
//
// The file is UTF-8 (a byte order mark is passed over), at most
// kOptionsFileLimit bytes, one option per line (LF or CR LF), blanks around
// a line dropped, empty lines and lines starting with # passed over. Each
// line is one argument of the runtime: its variables replaced
// (launcher/expand_variables.h) when `expand_variables` is on, then quoted
// when it holds a blank, a tab or a quote. A line may not start the
// application another way (-jar, -cp, -classpath, --class-path, --module,
// -m, -javaagent) unless CFG_OPTIONS_FILE_UNRESTRICTED (120) is on.
#pragma once

#include <stdint.h>

enum : uint32_t { kOptionsFileLimit = 8192 };

// Reads the file into `file_options`, the arguments joined by blanks: 1
// (also when the setting is off or there is no file: then no file is
// looked for, or none found); or 0 after its message, naming the file and
// the line.
int read_options_file();
