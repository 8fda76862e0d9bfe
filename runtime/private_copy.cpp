#include "runtime/private_copy.h"

#include "core/launch_state.h"
#include "core/text.h"
#include "platform/files.h"
#include "platform/process.h"
#include "runtime/runtime_selection.h"

namespace {

// The copy folder's name, with the backslash that joins it to the home.
constexpr char kCopyFolder[] = "\\corvanel-tmp";
// The path started is quoted on the child's command line, so it must leave
// room for two quotes in a path buffer.
constexpr uint32_t kMaxStartedPathLength = kPathCapacity - 3;
// How often the copy is tried while other launchers' clean-ups get in its
// way: about one attempt for each launcher started at the same moment.
constexpr int kCopyAttempts = 8;

// The paths the copy needs, all formed before anything on disk is touched,
// so that a home or launcher name too long for them changes nothing there.
struct CopyPaths {
    char folder[kPathCapacity];   // <home>\corvanel-tmp
    char pattern[kPathCapacity];  // <home>\corvanel-tmp\*.exe
    char source[kPathCapacity];   // <home>\bin\javaw.exe
    char copy[kPathCapacity];     // <home>\corvanel-tmp\<launcher file name>
};

int form_copy_paths(const char* home, const char* launcher_file_name, CopyPaths* paths) {
    if (!text::copy(paths->folder, home) || !text::append(paths->folder, kCopyFolder)) return 0;
    if (!text::copy(paths->pattern, paths->folder) || !text::append(paths->pattern, "\\*.exe")) {
        return 0;
    }
    if (!text::copy(paths->source, home)) return 0;
    if (!append_runtime_exe(paths->source)) return 0;
    if (!text::copy(paths->copy, paths->folder) || !text::append(paths->copy, "\\") ||
        !text::append(paths->copy, launcher_file_name)) {
        return 0;
    }
    return text::length(paths->copy) <= kMaxStartedPathLength;
}

// Deletes every entry of the copy folder that matches the pattern. Entries
// that cannot go (in use, read-only, folders) stay; the clean-up goes on.
void delete_old_copies(const CopyPaths& paths) {
    platform::FindData entry;
    platform::FindHandle find = platform::find_first_file(paths.pattern, &entry);
    if (find == nullptr) return;
    do {
        char target[kPathCapacity];
        if (text::copy(target, paths.folder) && text::append(target, "\\") &&
            text::append(target, entry.name)) {
            platform::delete_file(target);
        }
    } while (platform::find_next_file(find, &entry));
    platform::find_close(find);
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

// Holds the copy open until the child has started from it: until then it is
// not running, and nothing else would keep another launcher's clean-up from
// deleting it or its copy from overwriting it. Fails when the copy has gone
// or is being written.
int guard_copy(const char* copy) {
    platform::FileHandle guard = platform::open_file_guard(copy);
    if (guard == nullptr) return 0;
    g_state.private_copy_guard = guard;
    return 1;
}

// An existing copy is taken when it has the size of the runtime's own
// executable (the size the existence test recorded).
int reuse_existing_copy(const char* copy) {
    platform::FileStatus status;
    if (!platform::file_status_query(copy, &status)) return 0;
    if (status.size != g_state.runtime_exe_status.size) return 0;
    return guard_copy(copy);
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
            if (guard_copy(paths.copy)) return 1;
        } else if (reuse_existing_copy(paths.copy)) {
            return 1;
        }
    }
    return 0;
}

int make_private_copy() {
    if (g_state.last_backslash < 0) return 0;
    CopyPaths paths;
    if (!form_copy_paths(g_state.runtime_path, g_state.launcher_path + g_state.last_backslash + 1,
                         &paths))
        return 0;

    platform::FileStatus folder_status;
    if (platform::file_status_query(paths.folder, &folder_status)) {
        delete_old_copies(paths);
    } else if (!create_copy_folder(paths.folder)) {
        return 0;
    }

    if (!make_guarded_copy(paths) && !reuse_existing_copy(paths.copy)) return 0;
    return text::copy(g_state.runtime_path, paths.copy);
}

}  // namespace

void prepare_runtime_exe() {
    if (g_state.private_copy && make_private_copy()) return;
    append_runtime_exe(g_state.runtime_path);
}

void release_private_copy_guard() {
    if (g_state.private_copy_guard == nullptr) return;
    platform::close_handle(g_state.private_copy_guard);
    g_state.private_copy_guard = nullptr;
}
