// A runtime home's executable: the flavour's "\bin\javaw.exe" or
// "\bin\java.exe" below the home folder, and the path joiner both searches
// form their paths with.
#pragma once

// `folder`, a backslash and `name` into `path` (260 bytes): 1, or 0 when
// they do not fit.
int join_path(char* path, const char* folder, const char* name);

// Appends the flavour's runtime executable ("\bin\javaw.exe" or
// "\bin\java.exe") to the home folder in `path` (260 bytes): 1, or 0
// with `path` untouched when it does not fit.
int append_runtime_exe(char* path);

// 1 when <home>\bin\javaw.exe exists (a file or a folder), its path then in
// `runtime_exe_path` and its status in `runtime_exe_status`. 0 at once, with
// no query, for an empty home or one too long to take the suffix in 260
// bytes.
int runtime_exe_exists(const char* home);
