#include "runtime/private_copy.h"

#include "core/decision_log.h"
#include "core/launch_state.h"
#include "core/text.h"
#include "platform/files.h"
#include "platform/process.h"
#include "runtime/runtime_exe.h"

namespace {

// The copy folder's name, inside the runtime home.
constexpr char kCopyFolderName[] = "corvanel-tmp";
// The path started is quoted on the child's command line, so it must leave
// room for two quotes in a path buffer.
constexpr uint32_t kMaxStartedPathLength = kPathCapacity - 3;
// How often the copy is tried while other launchers' clean-ups get in its
// way: about one attempt for each launcher started at the same moment.
constexpr int kCopyAttempts = 8;
// How often a library is looked at and copied while another launcher is
// writing it: a library is shared by every launcher on the home, and one
// of a real runtime's takes a while to write.
constexpr int kLibraryAttempts = 64;

// The paths the copy needs, all formed before anything on disk is touched,
// so that a home or launcher name too long for them changes nothing there.
struct CopyPaths {
    char folder[kPathCapacity];     // <home>\corvanel-tmp
    char pattern[kPathCapacity];    // <home>\corvanel-tmp\*.exe
    char source[kPathCapacity];     // <home>\bin\javaw.exe (java.exe for the console)
    char copy[kPathCapacity];       // <home>\corvanel-tmp\<launcher file name>
    char bin[kPathCapacity];        // <home>\bin
    char libraries[kPathCapacity];  // <home>\bin\*.dll
};

// Entries that are not plain files: folders, junctions, symbolic links.
constexpr uint32_t kNotAPlainFile =
    platform::kFileAttributeDirectory | platform::kFileAttributeReparsePoint;

int form_copy_paths(const char* home, const char* launcher_file_name, CopyPaths* paths) {
    return join_path(paths->folder, home, kCopyFolderName) &&
           join_path(paths->pattern, paths->folder, "*.exe") &&
           join_path(paths->bin, home, "bin") && join_path(paths->libraries, paths->bin, "*.dll") &&
           text::copy(paths->source, kPathCapacity, home) && append_runtime_exe(paths->source) &&
           join_path(paths->copy, paths->folder, launcher_file_name) &&
           text::length(paths->copy) <= kMaxStartedPathLength;
}

// The clean-up deletes plain files alone: folders and links stay, and so
// do files that cannot go (in use, read-only). It goes on whatever the
// deletion gives.
int delete_old_copy(const CopyPaths& paths, const platform::FindData& entry) {
    char target[kPathCapacity];
    if ((entry.attributes & kNotAPlainFile) == 0 && join_path(target, paths.folder, entry.name)) {
        platform::delete_file(target);
    }
    return 1;
}

// Creates the copy folder. Launchers started together all find it missing
// and all create it; only the first creation succeeds, and for the others
// the folder that is there now serves as well.
int create_copy_folder(const char* folder) {
    if (platform::create_directory(folder)) return 1;
    platform::FileStatus status;
    return platform::file_status_query(folder, &status) &&
           (status.attributes & platform::kFileAttributeDirectory) != 0;
}

// A fresh file of the copy is guarded: held open, so that no other
// launcher's clean-up can delete it and no copy can overwrite it before the
// child has started from it (while it is not running, nothing else would).
// The guard fails when the file has gone again or is being written. The
// copy's guard is let go after the start; a library's stays open until the
// launcher ends.

// An existing copy is taken only when it is the runtime's own executable,
// byte for byte: one of another build, or of another program, would start
// a wrong runtime.
int reuse_existing_copy(const CopyPaths& paths) {
    platform::FileHandle guard = platform::open_file_guard(paths.copy);
    if (guard == nullptr) return 0;
    if (platform::same_contents(guard, paths.source)) {
        g_state.private_copy_guard = guard;
        return 1;
    }
    platform::close_handle(guard);
    return 0;
}

// Copies javaw.exe onto the private copy and guards it; when the copy cannot
// be written, an existing copy of the right size is taken instead. Launchers
// started together get in each other's way for a moment: another clean-up
// can delete the fresh copy before it is guarded, or hold it open for its
// deletion while this launcher writes it. Trying again a bounded number of
// times rides those moments out; each attempt ends in a guarded copy or in
// one that is gone again.
int make_guarded_copy(const CopyPaths& paths) {
    for (int attempt = 0; attempt < kCopyAttempts; ++attempt) {
        if (platform::copy_file(paths.source, paths.copy, 0)) {
            g_state.private_copy_guard = platform::open_file_guard(paths.copy);
            if (g_state.private_copy_guard != nullptr) return 1;
        } else if (reuse_existing_copy(paths)) {
            return 1;
        }
    }
    return 0;
}

// 1 when `path` has the size and time of the runtime's library `library`: a
// copy of it (a copy keeps the time of its source). A folder or a link in
// its place has neither.
int is_copy_of(const char* path, const platform::FindData& library) {
    platform::FileStatus status;
    return platform::get_file_status(path, &status) && status.size == library.size &&
           status.modified == library.modified;
}

// Brings one library of the runtime's bin folder beside the copy, unless a
// copy of it is there: the copy runs from the copy folder, and the system
// looks for the libraries it needs, at its start and later, in the folder
// of the executable first. A fresh one is guarded until the child has
// started. Launchers started together copy it at the same moment; one whose
// copy or guard fails (another one writes it) finds the other's there on a
// later look. A library that cannot
// be brought there (nor a folder named like one) stops the copy.
int copy_library(const CopyPaths& paths, const platform::FindData& library) {
    char source[kPathCapacity];
    char target[kPathCapacity];
    if (!join_path(source, paths.bin, library.name) ||
        !join_path(target, paths.folder, library.name)) {
        return 0;
    }
    for (int attempt = 0; attempt < kLibraryAttempts; ++attempt) {
        if (is_copy_of(target, library)) return 1;
        if (platform::copy_file(source, target, 0) &&
            platform::open_file_guard(target) != nullptr) {
            return 1;
        }
    }
    return 0;
}

// The two listings of the copy: the clean-up of the copy folder and the
// runtime's libraries.
enum Listing { kOldCopies, kLibraries };

// Visits every entry of the listing until a visit gives 0. Gives 1 when
// every entry was visited (none, when nothing matches); 0 when a visit gave
// 0 or the listing broke off.
int visit_entries(const CopyPaths& paths, Listing listing) {
    platform::FindData entry;
    platform::FindHandle find =
        platform::find_first_file(listing == kOldCopies ? paths.pattern : paths.libraries, &entry);
    if (find == nullptr) return platform::get_last_error() == platform::kErrorFileNotFound;
    int going;
    do {
        going = listing == kOldCopies ? delete_old_copy(paths, entry) : copy_library(paths, entry);
    } while (going && platform::find_next_file(find, &entry));
    if (going) going = platform::get_last_error() == platform::kErrorNoMoreFiles;
    platform::find_close(find);
    return going;
}

int make_private_copy() {
    if (g_state.last_backslash < 0) return 0;
    CopyPaths paths;
    if (!form_copy_paths(g_state.runtime_home, g_state.launcher_path + g_state.last_backslash + 1,
                         &paths))
        return 0;

    // A copy folder that is a link is not used: its clean-up would delete
    // in the link's target.
    platform::FileStatus folder_status;
    if (platform::file_status_query(paths.folder, &folder_status)) {
        if ((folder_status.attributes & kNotAPlainFile) != platform::kFileAttributeDirectory) {
            return 0;
        }
        visit_entries(paths, kOldCopies);
    } else if (!create_copy_folder(paths.folder)) {
        return 0;
    }

    if (!make_guarded_copy(paths) && !reuse_existing_copy(paths)) return 0;
    // A runtime without libraries needs none.
    if (!visit_entries(paths, kLibraries)) return 0;
    return text::copy(g_state.runtime_exe_path, paths.copy);
}

}  // namespace

void prepare_runtime_exe() {
    if (!g_state.private_copy) return;
    if (make_private_copy()) {
        log_line("private copy: ", g_state.runtime_exe_path);
    } else if (g_state.log_file != nullptr) {
        log_line_number("private copy: none, the runtime starts itself; last system error ",
                        platform::get_last_error());
    }
}

void release_private_copy_guard() {
    if (g_state.private_copy_guard == nullptr) return;
    platform::close_handle(g_state.private_copy_guard);
    g_state.private_copy_guard = nullptr;
}
