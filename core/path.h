// Paths as Windows takes them without long-path support: at most 259 UTF-16
// units, in buffers of kPathCapacity bytes (three bytes a unit in UTF-8).
// Every path the launcher forms goes through these, so the limit is checked
// in one place, in units, whatever the script of the path's characters.
#pragma once

#include <stdint.h>

namespace path {

// 1 when `value` is at most kMaxPathUnits UTF-16 units long.
int fits(const char* value);
// Copies `value` into `path` (kPathCapacity bytes): 1, or 0 with `path`
// untouched when it is no path Windows takes.
int copy(char* path, const char* value);
// Appends `value` to `path`: 1, or 0 with `path` untouched when the result
// is no path Windows takes.
int append(char* path, const char* value);
// Appends `value` to `path` (kPathCapacity bytes), or copies it there: 1, or
// 0 with `path` untouched when the bytes do not fit. No unit count: for a
// path whose length is checked once it is whole. One function rather than
// the capacity given at every call, which costs code at each.
int append_within(char* path, const char* value);
int copy_within(char* path, const char* value);
// The bytes of the file name `name` up to its last dot ("a.b.exe" gives the
// three of "a.b"); a name without a dot, or whose only dot leads it, whole.
uint32_t stem_length(const char* name);

}  // namespace path
