// Bounded helpers for NUL-terminated texts of fixed capacity. Every caller
// goes through these, so each capacity check lives here once. A helper that
// cannot fit its result writes nothing and gives 0.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace text {

void fill(void* destination, uint8_t value, size_t count);
void move(void* destination, const void* source, size_t count);

// Number of bytes before the NUL.
uint32_t length(const char* value);
// Copies `value` with its NUL into `destination` of `capacity` bytes: 1, or
// 0 with `destination` untouched when it does not fit.
int copy(char* destination, uint32_t capacity, const char* value);
// Appends `value`: 1, or 0 with `destination` untouched when it does not fit.
int append(char* destination, uint32_t capacity, const char* value);
// Appends `count` bytes of `value` (no NUL among them).
int append_bytes(char* destination, uint32_t capacity, const char* value, uint32_t count);
// Byte-wise order, each byte unsigned; a prefix orders first. <0, 0, >0.
int compare(const char* left, const char* right);
// The first place where `needle` occurs in `haystack` (case-sensitive, byte
// by byte), or null.
const char* find(const char* haystack, const char* needle);
// 1 when `needle` occurs in `haystack`.
int contains(const char* haystack, const char* needle);
// 1 when the last element of `path` (after its last backslash or slash)
// holds a dot.
int file_name_has_dot(const char* path);

// 1 for a path that starts at a drive or a root: "C:...", "\\..." or "/...".
int is_absolute_path(const char* path);
// 1 for a path that names no current folder: "X:\..." or "X:/...", or a UNC
// path "\\server\share..." (but not the device forms "\\?\" and "\\.\").
int is_fully_absolute_path(const char* path);

template <uint32_t N>
int copy(char (&destination)[N], const char* value) {
    return copy(destination, N, value);
}
template <uint32_t N>
int append(char (&destination)[N], const char* value) {
    return append(destination, N, value);
}

}  // namespace text
