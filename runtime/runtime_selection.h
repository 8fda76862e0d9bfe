// Runtime selection: the application's own runtime when its javaw.exe is
// there, else the installed runtime with the greatest version name inside
// the configured window.
#pragma once

#include <stdint.h>

#include "core/launch_state.h"
#include "platform/types.h"

// load_config_string from the launcher's configuration (`config_module`).
int32_t load_entry(int32_t id, char* destination, uint32_t capacity);
template <uint32_t N>
int32_t load_entry(int32_t id, char (&destination)[N]) {
    return load_entry(id, destination, N);
}

// `folder`, a backslash and `name` into `path` (260 bytes): 1, or 0 when
// they do not fit.
int join_path(char* path, const char* folder, const char* name);

// Appends the flavour's runtime executable ("\bin\javaw.exe" or
// "\bin\java.exe") to the home folder in `path` (260 bytes): 1, or 0
// with `path` untouched when it does not fit.
int append_runtime_exe(char* path);

// 1 when <home>\bin\javaw.exe exists (a file or a folder), its status then in
// `runtime_exe_status`. 0 at once, with no query, for an empty home or one
// too long to take the suffix in 260 bytes.
int runtime_exe_exists(const char* home);

// The name of the subkey of `key` at `index`, with its NUL, into `name` of
// kRegistryTextCapacity bytes: 1, or 0 after the last subkey or on an error.
int read_subkey_name(platform::KeyHandle key, uint32_t index, char* name);

// The key `path` below `parent` opened with `access`, or null when it cannot
// be opened.
platform::KeyHandle open_registry_key(platform::KeyHandle parent, const char* path,
                                      uint32_t access);

// The value `name` of `key` into `value` of kRegistryTextCapacity bytes: the
// bytes written (the NUL among them only when the value holds one), or 0 when
// it is missing, longer or cannot be read.
uint32_t read_registry_value(platform::KeyHandle key, const char* name, char* value);

// The registry search. On success writes the best version's home folder
// (with "\jre" for a development kit) into `runtime_path` and gives 1.
// A home that would not fit with "\bin\javaw.exe", or a "JavaHome" without a
// NUL within its bytes, counts as not found. Every key opened is closed.
int find_installed_runtime();

// The search of CFG_RUNTIME_SEARCH (114): `sources` lists java_home,
// registry and path in the order to try, split by commas, each told by its
// first letter. Bounds and versions are numbers (config/version_number.h);
// CFG_RUNTIME_BITS (115), read as a number, admits that width alone when it
// is 32 or 64. On success the home (<home>, or
// <home>\jre for a Java 8 kit) is in `runtime_path` and it gives 1. A bound
// that is no version finds nothing.
int find_listed_runtime(const char* sources);

// 1 for a path that starts at a drive or a root: "C:...", "\..." or "/...".
int is_absolute_path(const char* path);

// 1 for a path that names no current folder: "X:\..." or "X:/...", or a UNC
// path "\\server\share..." (but not the device forms "\\?\" and "\\.\").
int is_fully_absolute_path(const char* path);

// Opens the download page with the shell: CFG_DOWNLOAD_URL (113), read
// through `config_module`, when it holds an http or https address, else the
// default page.
void open_download_page();

// No runtime was found, in the two ways of the flavours: `message` shown and
// the download page opened; or `message` shown naming the page's address.
void report_missing_runtime_opening_page(const char* message);
void report_missing_runtime_naming_page(const char* message);

// The selection step, reading its entries through `config_module`: leaves in
// `runtime_path` a home folder whose
// bin\javaw.exe existed when tested, and gives 1; or shows its message and
// gives 0. A relative CFG_RUNTIME_DIR is taken relative to the launcher's own
// folder.
int select_runtime();
