// The fake files area: a case-insensitive map of files and folders, the
// process's current folder and its environment.
//
// Paths are kept in their full form ("C:\Apps\jre\bin\javaw.exe", or
// "\\server\share\x" for network folders), backslash-separated, with no
// trailing separator and letter case as created. Relative paths given to an
// operation are resolved against the current folder; "/" counts as "\".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/fake/fake_world.h"

namespace fake {

struct Entry {
    std::string path;  // the full path, letter case as created
    bool folder = false;
    uint32_t size = 0;
    bool read_only = false;
    // A process runs from this file: it can be neither deleted nor
    // overwritten (as a started child's executable is).
    bool in_use = false;
    // A folder in which nothing can be created, deleted or written (no
    // right to write there).
    bool deny_write = false;
    // A file that CreateProcessA refuses as "not a valid application" (193).
    bool not_executable = false;
    // A junction or symbolic link (its entries are listed as the target's).
    bool reparse_point = false;
    // The time of the last write; copy_file keeps it, as the system's does.
    uint32_t modified = 0;
    std::string content;  // compared by same_contents; copy_file copies it
    // Open guards (open_file_guard) on this name: while any is open on any
    // name of the file, the file can be neither deleted nor written.
    int guards = 0;
    // The file's index (file_identity): fresh for every file added or
    // copied, shared by the names a hard link gives one file. Writing through
    // one name writes the file of all of them.
    uint64_t file_id = 0;
    // A folder on a volume without hard links (FAT): a link made in it fails.
    bool links_refused = false;
};

// After reset: the current folder C:\Apps, holding the launcher's own file
// C:\Apps\demo.exe.
struct FilesWorld {
    std::map<std::string, Entry, CaseLess> entries;  // by full path
    std::string current_dir = "C:\\Apps";
    std::map<std::string, std::string, CaseLess> environment;
    // Open directory listings, by handle: the remaining names.
    std::map<void*, std::vector<std::string>> open_finds;
    // Open file guards, by handle: the guarded file's full path.
    std::map<void*, std::string> open_guards;
    // Files open for appending (open_append_file), by handle: the full path.
    std::map<void*, std::string> open_appends;
    uint64_t last_file_id = 0;
    // The folder listings read by read_folder_identities, by slot: the
    // volume and the index of each plain file, by its exact name, and every
    // entry ("." and ".." first) with its attributes, for next_listed_entry.
    struct Listing {
        bool valid = false;
        uint32_t volume = 0;
        std::map<std::string, uint64_t> ids;
        std::vector<std::pair<std::string, uint32_t>> walk;
    };
    Listing listings[2];
    // The entries a listing holds at most (a system's listing reads into a
    // bounded buffer): a folder with more cannot be listed at once.
    size_t listing_capacity = 500;

    // Adds a file (and every missing parent folder); gives it for tuning.
    Entry& add_file(const std::string& path, uint32_t size = 0);
    // Adds a hard link at `path` to the existing file `existing`.
    Entry& add_link(const std::string& path, const std::string& existing);
    // Adds a folder (and every missing parent folder).
    Entry& add_folder(const std::string& path);
    // The entry at `path` (resolved), or null.
    Entry* find(const std::string& path);
    bool exists(const std::string& path) { return find(path) != nullptr; }
    // Every name of the file at `entry` (itself included).
    std::vector<Entry*> names_of(const Entry& entry);
    // A file that a guard on any of its names or a running process holds.
    bool held(const Entry& entry);
};

FilesWorld& files();

// Closes a file guard or a file open for appending; false when `handle` is
// neither (close_handle then looks at its other handles).
bool close_file_guard(void* handle);

// `path` resolved against the current folder into its full form: "." and
// ".." elements applied, "/" turned into "\", trailing separators dropped
// (but for a drive root, given as "C:\"). A bare drive ("C:") or a
// drive-relative path ("C:x") uses the drive's current folder (the "=C:"
// environment record, or the current folder when it is on that drive, else
// the root).
std::string full_path(const std::string& path);
// The folder part of a full path ("C:\Apps" for "C:\Apps\demo.exe", "C:\"
// for "C:\x").
std::string parent_of(const std::string& full);
// Case-insensitive match of a name against a pattern of '*' and '?', as
// the platform's directory search matches a long name.
bool name_matches(const std::string& pattern, const std::string& name);

}  // namespace fake
