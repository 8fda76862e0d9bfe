// Files and folders, and the process's current folder and environment.
#pragma once

#include "platform/types.h"

namespace platform {

enum : uint32_t {
    kFileAttributeReadonly = 0x01,
    kFileAttributeDirectory = 0x10,
    // A junction or a symbolic link.
    kFileAttributeReparsePoint = 0x400,
    kInvalidFileAttributes = 0xFFFFFFFF,
    kMaxPath = 260,
};

// The status of one directory entry.
struct FileStatus {
    uint32_t attributes;
    uint32_t size;  // low 32 bits of the size in bytes
    // Low 32 bits of the time of the last write (in 100 ns): a file written
    // again has another one (a copy keeps its source's).
    uint32_t modified;
};

// One entry of a directory listing.
struct FindData {
    uint32_t attributes;
    uint32_t size;
    uint32_t modified;
    char name[kMaxPath];  // the long name
};

// The file status query: 1 when a directory entry (file or folder) exists at
// `path`, with its status written; 0 otherwise, `status` untouched. Built on
// the directory search; a path holding '?' or '*' never exists, and a path
// ending in a separator does not either.
int file_status_query(const char* path, FileStatus* status);
// GetFileAttributesExA: the status of the file or folder at `path` (its
// attributes, size and time of the last write); 0 when there is none or it
// cannot be read. Cheaper than the file status query: no directory search.
int get_file_status(const char* path, FileStatus* status);
// FindFirstFileA: null on failure (nothing matches, or unreadable).
FindHandle find_first_file(const char* pattern, FindData* data);
// FindNextFileA: 0 after the last entry.
int find_next_file(FindHandle find, FindData* data);
// FindClose.
void find_close(FindHandle find);
// GetFileAttributesA: kInvalidFileAttributes on failure (code in
// get_last_error).
uint32_t get_file_attributes(const char* path);
// CreateDirectoryA with default security.
int create_directory(const char* path);
// DeleteFileA.
int delete_file(const char* path);
// CopyFileA.
int copy_file(const char* source, const char* target, int fail_if_exists);
// CreateFileA on an existing file for reading, sharing reading only: while
// the handle is open the file cannot be deleted, renamed or written (also not
// by CopyFileA onto it), but it can still be read and a process started from
// it. Null when the file cannot be opened so. Closed with close_handle.
FileHandle open_file_guard(const char* path);
// 1 when the file open as `file` (from open_file_guard, read from its start)
// holds exactly the bytes of the file at `path`; 0 when they differ or
// either cannot be read.
int same_contents(FileHandle file, const char* path);
// What makes a file itself: its volume's serial number and its index on that
// volume. Two names of one identity are one file (hard links): a file put
// in another's place has another index, whatever its size, time and bytes.
struct FileIdentity {
    uint32_t volume;
    uint32_t index_high;
    uint32_t index_low;
};
// GetFileInformationByHandle on an open file (from open_file_guard): 1 with
// its identity written, 0 when it cannot be read.
int file_identity(FileHandle file, FileIdentity* identity);
// The identities of the plain files one folder lists, read at once: the
// folder's volume serial number (GetFileInformationByHandle on the folder)
// and every entry's file index (GetFileInformationByHandleEx with
// FileIdBothDirectoryInfo), kept in the listing `slot` (below
// kListingSlots) until it is read again. 0, the slot then listing nothing,
// when the folder cannot be opened or listed, or its listing does not fit a
// slot (64 KiB: several hundred entries).
enum : uint32_t { kListingSlots = 2 };
int read_folder_identities(uint32_t slot, const char* folder);
// The identity of the plain file (no folder, no junction or link) that the
// listing in `slot` holds as `name`, letter case and all: 1 with it
// written; 0 when the slot holds no plain file of exactly that name.
int listed_identity(uint32_t slot, const char* name, FileIdentity* identity);
// One entry of a listing read by read_folder_identities, in the listing's
// order ("." and ".." among them): its attributes and its long name in the
// code page of the ...A calls, converted as FindFirstFileA converts it;
// empty when it does not fit.
struct ListedEntry {
    uint32_t attributes;
    char name[kMaxPath];
};
// Walks the listing in `slot`: `*cursor` 0 gives its first entry. 1 with
// the entry written and `*cursor` moved past it; 0 after the last entry
// (kErrorNoMoreFiles), or when the slot holds no listing or the walk
// breaks off (another error).
int next_listed_entry(uint32_t slot, uint32_t* cursor, ListedEntry* entry);
// CreateHardLinkA: `link` made a new name of the existing file `existing`.
// Fails when `link` is taken (kErrorAlreadyExists), when the volume has no
// hard links (FAT) or refuses them, or across volumes.
int create_hard_link(const char* link, const char* existing);
// SetCurrentDirectoryA.
int set_current_directory(const char* path);
// GetCurrentDirectoryA: the length written, or the size needed (counting the
// NUL) when `capacity` is too small, 0 on failure.
uint32_t get_current_directory(uint32_t capacity, char* buffer);
// CreateFileA for reading (any sharing), ReadFile of at most `size` bytes
// from the file's start, CloseHandle: the bytes read, 0 on failure.
uint32_t read_file_head(const char* path, void* buffer, uint32_t size);
// CreateFileA for appending, the file made when it is not there (OPEN_ALWAYS),
// shared for reading and writing: every write_file then goes to the file's
// end. Null when it cannot be opened so. Closed with close_handle.
FileHandle open_append_file(const char* path);
// WriteFile of `count` bytes: 1 when all of them were written.
int write_file(FileHandle file, const char* bytes, uint32_t count);
// CreateFileA (CREATE_ALWAYS, shared with no one), WriteFile of `count`
// bytes, CloseHandle: 1 when the file holds exactly these bytes. A failed
// write may leave a shorter file behind.
int write_whole_file(const char* path, const char* bytes, uint32_t count);
// MoveFileExA without replacing: renames `from` as `to` in one step, so of
// two processes that move one file at once exactly one succeeds. 0 when
// `from` is not there (kErrorFileNotFound), when `to` is taken
// (kErrorAlreadyExists) or when it cannot be moved (error in get_last_error).
int move_file(const char* from, const char* to);
// GetEnvironmentVariableA: the length written (the NUL not counted), the
// size needed (counting the NUL) when `capacity` is too small, 0 when the
// variable is not set.
uint32_t get_environment_variable(const char* name, char* buffer, uint32_t capacity);
// SetEnvironmentVariableA.
int set_environment_variable(const char* name, const char* value);

}  // namespace platform
