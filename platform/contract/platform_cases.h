// The platform contract: what the files and registry operations of
// platform/ give in a small world of files, folders and keys, as one table.
//
// The same table runs against the scripted fake (platform/fake/
// contract_test.cpp, a host test) and against the Win32 layer under Wine
// (tests/rig/windows/platform_contract.cpp, started by the Wine tests), so the fake's
// picture of the system is checked against the system, case by case.
//
// Every path is below a root folder the runner chooses, every key below
// kKeyRoot under HKEY_LOCAL_MACHINE. The cases run in table order; a case
// that changes the world (a copy made, a folder created) changes nothing a
// later case looks at.
#pragma once

#include <stdint.h>

namespace contract {

// ------------------------------------------------------------------ world

struct WorldFile {
    const char* path;
    const char* content;
    bool read_only;
};

inline constexpr const char* kWorldFolders[] = {"folder"};
inline constexpr WorldFile kWorldFiles[] = {
    {"file.txt", "hello", false},
    {"folder\\inner.txt", "inner text", false},
    {"readonly.txt", "kept", true},
    // Held open by open_file_guard while the cases run: a file in use.
    {"guarded.txt", "guarded", false},
    // Renamed by the move cases.
    {"moving.txt", "moving", false},
};
inline constexpr char kGuardedFile[] = "guarded.txt";

// Below HKEY_LOCAL_MACHINE: two subkeys, in enumeration order, and one
// string value (stored with its NUL) in the second.
inline constexpr char kKeyRoot[] = "SOFTWARE\\CorvanelContract";
inline constexpr const char* kWorldSubkeys[] = {"1.6.0", "1.8.0"};
inline constexpr char kValueKey[] = "1.8.0";
inline constexpr char kValueName[] = "JavaHome";
inline constexpr char kValueText[] = "C:\\Java";

// ------------------------------------------------------------------ cases

// The file operations first, then the registry's (from reg_open on).
enum class Op {
    attributes,                // get_file_attributes(path): value = the attributes
    status,                    // file_status_query(path): value = the size
    find_first,                // find_first_file(path): value = the first entry's size
    create_directory,          // create_directory(path)
    delete_file,               // delete_file(path)
    copy_file,                 // copy_file(path, other, number = fail_if_exists)
    open_guard,                // open_file_guard(path), closed again at once
    set_current_dir,           // set_current_directory(path)
    move_file,                 // move_file(path, other)
    write_whole_file,          // write_whole_file(path, "written", number bytes)
    reg_open,                  // reg_open_key(kLocalMachine, path, number = access)
    reg_query,                 // key path opened for querying; reg_query_value(other),
                               // number = the buffer's capacity; value = size given back
    reg_query_enumerate_only,  // the same on a key opened to enumerate only
    reg_enum,                  // key path opened to enumerate; reg_enum_key(index = number,
                               // capacity 64); value = the length given back
    reg_enum_small,            // reg_enum_key(index 0, capacity = number)
};

// Not looked at.
inline constexpr uint32_t kAny = 0xFFFFFFFFu;

struct Case {
    const char* name;
    Op op;
    const char* path;   // below the root folder or kKeyRoot; "" the root itself
    const char* other;  // the copy's target (below the root), the value's name
    uint32_t number;
    // What the operation gives: for the file operations 1 (success) or 0
    // (failure: a null handle, invalid attributes, 0), for the registry the
    // code it returns.
    int32_t result;
    // For a failed file operation, get_last_error; unused for the registry.
    uint32_t error;
    uint32_t value;
};

inline constexpr Case kCases[] = {
    // The existence test's errors: 2 with the folder there, 3 without it.
    {"AttributesOfAFile", Op::attributes, "file.txt", "", 0, 1, kAny, 0x20},
    {"AttributesOfAReadOnlyFile", Op::attributes, "readonly.txt", "", 0, 1, kAny, 0x21},
    {"AttributesOfAFolder", Op::attributes, "folder", "", 0, 1, kAny, 0x10},
    {"AttributesOfAMissingFile", Op::attributes, "missing.txt", "", 0, 0, 2, kAny},
    {"AttributesInAMissingFolder", Op::attributes, "nofolder\\missing.txt", "", 0, 0, 3, kAny},
    {"AttributesThroughAFile", Op::attributes, "file.txt\\x", "", 0, 0, 3, kAny},
    {"AttributesOfAWildcard", Op::attributes, "file*.txt", "", 0, 0, 123, kAny},
    {"AttributesOfAFolderWithATrailingSeparator", Op::attributes, "folder\\", "", 0, 1, kAny, 0x10},

    // The status query: found or not, no error code promised.
    {"StatusOfAFileGivesItsSize", Op::status, "file.txt", "", 0, 1, kAny, 5},
    {"StatusOfAFolder", Op::status, "folder", "", 0, 1, kAny, kAny},
    {"StatusOfAMissingFile", Op::status, "missing.txt", "", 0, 0, kAny, kAny},
    {"StatusOfAWildcardNeverMatches", Op::status, "file*.txt", "", 0, 0, kAny, kAny},
    {"StatusOfAPathEndingInASeparator", Op::status, "folder\\", "", 0, 0, kAny, kAny},

    // The directory search.
    {"FindGivesTheFirstMatch", Op::find_first, "folder\\in*", "", 0, 1, kAny, 10},
    {"FindWithNoMatch", Op::find_first, "missing*.txt", "", 0, 0, 2, kAny},
    {"FindInAMissingFolder", Op::find_first, "nofolder\\*", "", 0, 0, 3, kAny},

    // Deleting: a file in use gives 32, a read-only file or a folder 5.
    {"DeleteAMissingFile", Op::delete_file, "missing.txt", "", 0, 0, 2, kAny},
    {"DeleteInAMissingFolder", Op::delete_file, "nofolder\\x.txt", "", 0, 0, 3, kAny},
    {"DeleteAFileInUse", Op::delete_file, kGuardedFile, "", 0, 0, 32, kAny},
    {"DeleteAReadOnlyFile", Op::delete_file, "readonly.txt", "", 0, 0, 5, kAny},
    {"DeleteAFolder", Op::delete_file, "folder", "", 0, 0, 5, kAny},

    // Copying.
    {"CopyOntoAnExistingFileThatMustNotExist", Op::copy_file, "file.txt", "folder\\inner.txt", 1, 0,
     80, kAny},
    {"CopyOntoAFileInUse", Op::copy_file, "file.txt", kGuardedFile, 0, 0, 32, kAny},
    {"CopyIntoAMissingFolder", Op::copy_file, "file.txt", "nofolder\\x.txt", 0, 0, 3, kAny},
    {"CopyAMissingFile", Op::copy_file, "missing.txt", "copy.txt", 0, 0, 2, kAny},
    {"CopyToANewFile", Op::copy_file, "file.txt", "copy.txt", 1, 1, kAny, kAny},

    // Folders.
    {"CreateAnExistingFolder", Op::create_directory, "folder", "", 0, 0, 183, kAny},
    {"CreateInAMissingFolder", Op::create_directory, "nofolder\\sub", "", 0, 0, 3, kAny},
    {"CreateANewFolder", Op::create_directory, "newfolder", "", 0, 1, kAny, kAny},

    // The guard: a folder cannot be opened as a file.
    {"GuardAMissingFile", Op::open_guard, "missing.txt", "", 0, 0, 2, kAny},
    {"GuardAFolder", Op::open_guard, "folder", "", 0, 0, 5, kAny},
    {"GuardAFileAlreadyGuarded", Op::open_guard, kGuardedFile, "", 0, 1, kAny, kAny},

    // Renaming, as the single instance's requests are claimed and taken
    // back: of two moves of one file only one finds it.
    {"MoveAMissingFile", Op::move_file, "missing.txt", "moved.txt", 0, 0, 2, kAny},
    {"MoveOntoAFileThatExists", Op::move_file, "file.txt", "readonly.txt", 0, 0, 183, kAny},
    {"MoveIntoAMissingFolder", Op::move_file, "file.txt", "nofolder\\x.txt", 0, 0, 3, kAny},
    {"MoveAFileInUse", Op::move_file, kGuardedFile, "moved-guard.txt", 0, 0, 32, kAny},
    {"MoveAFile", Op::move_file, "moving.txt", "moved.txt", 0, 1, kAny, kAny},
    {"MoveItAgainFindsItGone", Op::move_file, "moving.txt", "moved-again.txt", 0, 0, 2, kAny},

    // Writing a whole file. (A read-only file is left out: Windows refuses
    // it with 5, Wine running as root writes it.)
    {"WriteANewFile", Op::write_whole_file, "written.txt", "", 7, 1, kAny, kAny},
    {"WriteOverAFile", Op::write_whole_file, "written.txt", "", 3, 1, kAny, kAny},
    {"WriteIntoAMissingFolder", Op::write_whole_file, "nofolder\\w.txt", "", 7, 0, 3, kAny},
    {"WriteAFolder", Op::write_whole_file, "folder", "", 7, 0, 5, kAny},
    {"WriteAFileInUse", Op::write_whole_file, kGuardedFile, "", 7, 0, 32, kAny},

    // The current folder.
    {"EnterAMissingFolder", Op::set_current_dir, "missing", "", 0, 0, 2, kAny},
    {"EnterAFile", Op::set_current_dir, "file.txt", "", 0, 0, 267, kAny},
    {"EnterAFolder", Op::set_current_dir, "folder", "", 0, 1, kAny, kAny},

    // The registry: a missing key or value gives 2, a buffer too small 234
    // with the size needed, the end of the subkeys 259.
    {"OpenAMissingKey", Op::reg_open, "missing", "", 0x0001, 2, 0, kAny},
    {"OpenAKey", Op::reg_open, "1.8.0", "", 0x0001, 0, 0, kAny},
    {"QueryAValueGivesItsSizeWithTheNul", Op::reg_query, "1.8.0", kValueName, 64, 0, 0, 8},
    {"QueryAMissingValue", Op::reg_query, "1.8.0", "Missing", 64, 2, 0, kAny},
    {"QueryIntoABufferTooSmall", Op::reg_query, "1.8.0", kValueName, 4, 234, 0, 8},
    {"QueryWithoutTheRightToQuery", Op::reg_query_enumerate_only, "1.8.0", kValueName, 64, 5, 0,
     kAny},
    {"EnumerateTheFirstSubkey", Op::reg_enum, "", "", 0, 0, 0, 5},
    {"EnumeratePastTheLastSubkey", Op::reg_enum, "", "", 2, 259, 0, kAny},
    {"EnumerateIntoABufferTooSmall", Op::reg_enum_small, "", "", 3, 234, 0, kAny},
};

}  // namespace contract
