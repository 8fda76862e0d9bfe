#include "runtime/private_copy.h"

#include "core/decision_log.h"
#include "core/flavour.h"
#include "core/launch_state.h"
#include "core/text.h"
#include "platform/files.h"
#include "platform/process.h"
#include "runtime/runtime_exe.h"

namespace {

// The copy folder's name, inside the runtime home.
constexpr char kCopyFolderName[] = "corvanel-tmp";
// How often the copy is tried while other launchers' clean-ups get in its
// way: about one attempt for each launcher started at the same moment.
constexpr int kCopyAttempts = 8;
// How often a library is looked at and brought while another launcher is
// bringing it: a library is shared by every launcher on the home, and the
// copy of one of a real runtime's takes a while to write.
constexpr int kLibraryAttempts = 64;
// The libraries whose guards are held together and proven by one listing
// of bin and one of the copy folder. A runtime's bin holds about sixty;
// those past this many are proven one by one.
constexpr uint32_t kListedLibraries = 128;
// The listing slots: bin's and the copy folder's.
constexpr uint32_t kBinListing = 0;
constexpr uint32_t kCopyListing = 1;

// The paths the copy needs, all formed before anything on disk is touched,
// so that a home or launcher name too long for them changes nothing there.
struct CopyPaths {
    char folder[kPathCapacity];     // <home>\corvanel-tmp
    char programs[kPathCapacity];   // <home>\corvanel-tmp\*.exe
    char strays[kPathCapacity];     // <home>\corvanel-tmp\*.dll
    char source[kPathCapacity];     // <home>\bin\javaw.exe (java.exe for the console)
    char copy[kPathCapacity];       // <home>\corvanel-tmp\<launcher file name>
    char bin[kPathCapacity];        // <home>\bin
    char libraries[kPathCapacity];  // <home>\bin\*.dll
    uint32_t entries;               // the entries the last listing visited
    // This launch created the folder: its names are free, so each file is
    // linked before it is opened rather than after an open that fails.
    int fresh;
    // Both listings were read (bin's alone until the copy folder's is).
    int listed;
};

// Seven paths take more than a stack page, which the image does not probe.
CopyPaths g_copy_paths;

// Entries that are not plain files: folders, junctions, symbolic links.
constexpr uint32_t kNotAPlainFile =
    platform::kFileAttributeDirectory | platform::kFileAttributeReparsePoint;

int form_copy_paths(const char* home, const char* launcher_file_name, CopyPaths* paths) {
    return join_path(paths->folder, home, kCopyFolderName) &&
           join_path(paths->programs, paths->folder, "*.exe") &&
           join_path(paths->strays, paths->folder, "*.dll") &&
           join_path(paths->bin, home, "bin") && join_path(paths->libraries, paths->bin, "*.dll") &&
           text::copy(paths->source, kPathCapacity, home) && append_runtime_exe(paths->source) &&
           join_path(paths->copy, paths->folder, launcher_file_name);
}

// Creates the copy folder. Launchers started together all find it missing
// and all create it; only the first creation succeeds (and finds the
// folder fresh), and for the others the folder that is there now serves as
// well.
int create_copy_folder(CopyPaths* paths) {
    paths->fresh = platform::create_directory(paths->folder);
    if (paths->fresh) return 1;
    platform::FileStatus status;
    return platform::file_status_query(paths->folder, &status) &&
           (status.attributes & platform::kFileAttributeDirectory) != 0;
}

// 1 when the file open as `guard` is the file at `source` itself: a hard
// link, the same volume and file index. A file put in its place, whatever
// its size, time and bytes, and the old file after a runtime update has
// replaced `source`, have another index.
int is_same_file(platform::FileHandle guard, const char* source) {
    const platform::FileHandle original = platform::open_file_guard(source);
    if (original == nullptr) return 0;
    platform::FileIdentity mine;
    platform::FileIdentity theirs;
    const int same = platform::file_identity(guard, &mine) &&
                     platform::file_identity(original, &theirs) && mine.volume == theirs.volume &&
                     mine.index_high == theirs.index_high && mine.index_low == theirs.index_low;
    platform::close_handle(original);
    return same;
}

// 1 when the file open as `guard` at `target` may stay as the runtime's
// `source`: it is that file, or, where the volume makes no link, a copy of
// its bytes. Nothing is written: a link over a taken name only fails, as
// taken where links can be made; anywhere else the bytes are the proof.
int may_stay(platform::FileHandle guard, const char* source, const char* target) {
    return is_same_file(guard, source) ||
           (!platform::create_hard_link(target, source) &&
            platform::get_last_error() != platform::kErrorAlreadyExists &&
            platform::same_contents(guard, source));
}

// Brings the runtime's file `source` to `target` in the copy folder and
// gives a guard on it, or null when it cannot be done. What the guard holds
// is proven to be `source`: a hard link to it, or, where the volume makes no
// link (FAT, or it refuses one), a copy of its bytes. The guard is open for
// reading alone, so that while it is open no other launcher and no planted
// file can delete, rename or write it: what was proven is what the child
// loads. Anything else under that name is deleted and made again, as a link
// where one can be made (no bytes are written), else as a copy. Launchers
// started together get in each other's way for a moment (another one is
// bringing the same file, or its clean-up deletes it before it is guarded):
// looking again a bounded number of times rides those moments out.
platform::FileHandle bring(const char* source, const char* target, int attempts) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const platform::FileHandle guard = platform::open_file_guard(target);
        if (guard != nullptr) {
            if (may_stay(guard, source, target)) return guard;
            platform::close_handle(guard);
            platform::delete_file(target);
        }
        // Never a copy over a name that is there: it could be a link to
        // the runtime's own file, which the copy would write.
        if (!platform::create_hard_link(target, source)) platform::copy_file(source, target, 1);
    }
    return nullptr;
}

// The copy folder holds what the runtime's bin holds, and nothing else
// that the system would load: the copy's own program and libraries are
// guarded before this runs, so a deletion fails for exactly those, and for
// the programs that other launchers' children run from. Plain files alone
// go: folders and links stay, and so do files that cannot go (in use,
// read-only). It goes on whatever the deletion gives.
// The copy's own name is passed over: its guard is open, so its deletion
// could only fail (in another letter case it is asked, and fails).
int delete_entry(const CopyPaths& paths, uint32_t attributes, const char* name) {
    char target[kPathCapacity];
    if ((attributes & kNotAPlainFile) == 0 && join_path(target, paths.folder, name) &&
        text::compare(target, paths.copy) != 0) {
        platform::delete_file(target);
    }
    return 1;
}

// 1 when `name` ends in `extension` (".dll", ".exe"), letter case aside, as
// the directory search matches "*.dll".
int has_extension(const char* name, const char* extension) {
    const uint32_t length = text::length(name);
    const uint32_t wanted = text::length(extension);
    if (length < wanted) return 0;
    for (uint32_t i = 0; i < wanted; ++i) {
        char c = name[length - wanted + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != extension[i]) return 0;
    }
    return 1;
}

// A library beside the copy whose guard is open and not yet proven.
struct HeldLibrary {
    platform::FileHandle guard;  // null when it could not be opened
    char name[platform::kMaxPath];
};
struct HeldLibraries {
    uint32_t count;
    HeldLibrary library[kListedLibraries];
};
HeldLibraries g_held;

// Opens a guard on `target`, linking it to `source` first when the name is
// free (in a fresh folder, without looking): null when neither gives one
// (the one-by-one proof then copies it, or tells why not). A link that
// another launcher made first is opened as well.
platform::FileHandle open_or_link(const CopyPaths& paths, const char* target, const char* source) {
    if (paths.fresh) {
        platform::create_hard_link(target, source);
        return platform::open_file_guard(target);
    }
    platform::FileHandle guard = platform::open_file_guard(target);
    if (guard == nullptr && platform::create_hard_link(target, source)) {
        guard = platform::open_file_guard(target);
    }
    return guard;
}

// The paths of the library `name`: bin's file and the one beside the copy.
// 0 when one does not fit.
int form_library_paths(const CopyPaths& paths, const char* name, char* source, char* target) {
    return join_path(source, paths.bin, name) && join_path(target, paths.folder, name);
}

// Brings one library of the runtime's bin folder beside the copy: the copy
// runs from the copy folder, and the system looks for the libraries it
// needs, at its start and later, in the folder of the executable first. Its
// guard stays open until the launcher ends. A library that cannot be
// brought there (nor a folder named like one) stops the copy.
int bring_library(const CopyPaths& paths, const char* name) {
    char source[kPathCapacity];
    char target[kPathCapacity];
    return form_library_paths(paths, name, source, target) &&
           bring(source, target, kLibraryAttempts) != nullptr;
}

// Notes the library beside the copy, to be held open (or linked and open)
// by hold_noted_libraries for the listings to prove; past the table's room
// it is brought at once. 0 when its paths do not fit.
int note_library(const CopyPaths& paths, const char* name) {
    if (g_held.count == kListedLibraries) return bring_library(paths, name);
    char source[kPathCapacity];
    char target[kPathCapacity];
    if (!form_library_paths(paths, name, source, target) ||
        !text::copy(g_held.library[g_held.count].name, platform::kMaxPath, name)) {
        return 0;
    }
    g_held.library[g_held.count++].guard = nullptr;
    return 1;
}

// The next noted library to hold: each holder takes the next one.
uint32_t g_next_to_hold;

// Holds noted libraries open, taking each next one that no other holder
// has taken, until none is left.
void hold_next_libraries() {
    const CopyPaths& paths = g_copy_paths;
    for (;;) {
        const uint32_t i = __atomic_fetch_add(&g_next_to_hold, 1, __ATOMIC_RELAXED);
        if (i >= g_held.count) return;
        HeldLibrary& held = g_held.library[i];
        char source[kPathCapacity];
        char target[kPathCapacity];
        // Both fit: note_library formed them.
        form_library_paths(paths, held.name, source, target);
        held.guard = open_or_link(paths, target, source);
    }
}

// The threads that hold libraries beside the proof's own. Each open and
// link is a call into the file system (under Wine a round trip to its
// server), which takes them about twice as fast from three threads as one
// after another.
constexpr int kHolders = 2;

// Holds every noted library open, on the proof's thread and the holders'
// (where the system gives none, the proof's thread holds them all).
void hold_noted_libraries() {
    g_next_to_hold = 0;
    platform::ThreadHandle holders[kHolders];
    for (platform::ThreadHandle& holder : holders) {
        holder = platform::start_thread(hold_next_libraries);
    }
    hold_next_libraries();
    for (platform::ThreadHandle holder : holders) {
        if (holder != nullptr) platform::join_thread(holder);
    }
}

// 1 when the two listings give the name `mine` beside the copy and the
// name `theirs` in bin one volume and one file index.
int listed_as_one(const char* mine, const char* theirs) {
    platform::FileIdentity bin_file;
    platform::FileIdentity beside;
    return platform::listed_identity(kBinListing, theirs, &bin_file) &&
           platform::listed_identity(kCopyListing, mine, &beside) &&
           beside.volume == bin_file.volume && beside.index_high == bin_file.index_high &&
           beside.index_low == bin_file.index_low;
}

// Notes every library that bin's listing names, counting them in
// `entries`: 0 when one cannot be noted, or the walk breaks off or meets a
// name that does not fit.
int note_listed_libraries(CopyPaths* paths) {
    paths->entries = 0;
    uint32_t cursor = 0;
    platform::ListedEntry entry;
    while (platform::next_listed_entry(kBinListing, &cursor, &entry)) {
        if (entry.name[0] == '\0') return 0;
        if (!has_extension(entry.name, ".dll")) continue;
        ++paths->entries;
        if (!note_library(*paths, entry.name)) return 0;
    }
    return platform::get_last_error() == platform::kErrorNoMoreFiles;
}

// The sweep on the copy folder's listing, read after every guard was open:
// every program but the copy is asked to go, and the libraries are counted
// in `entries`. 0 when the walk breaks off or meets a name that does not
// fit (the directory searches then sweep and count).
int sweep_listed_folder(CopyPaths* paths) {
    paths->entries = 0;
    uint32_t cursor = 0;
    platform::ListedEntry entry;
    while (platform::next_listed_entry(kCopyListing, &cursor, &entry)) {
        if (entry.name[0] == '\0') return 0;
        if (has_extension(entry.name, ".dll")) ++paths->entries;
        if (has_extension(entry.name, ".exe")) delete_entry(*paths, entry.attributes, entry.name);
    }
    return platform::get_last_error() == platform::kErrorNoMoreFiles;
}

// What a proof of the copy found.
enum Outcome {
    kNoCopy,      // no copy can run: the runtime starts itself
    kProven,      // the copy and every library beside it are bin's files
    kCopyToMake,  // the copy is not bin's file, and this proof could not make it
};

// Proves the copy and every held library, their guards open: the copy
// folder's listing, read after the guards were, gives each name the volume
// and index of bin's file (javaw.exe for the copy) in bin's listing. A
// library that is not, or not listed, is let go and brought one by one; so
// is the copy when `may_make_copy` is set. Without it the copy's file is
// only read, never replaced: kCopyToMake when it may not stay.
Outcome prove_held_files(CopyPaths* paths, int may_make_copy) {
    paths->listed = paths->listed && platform::read_folder_identities(kCopyListing, paths->folder);
    const int listed = paths->listed;
    platform::FileHandle& copy = g_state.private_copy_guard;
    if (copy == nullptr || !listed ||
        // The launcher's file name beside the copy; javaw.exe (java.exe)
        // after the flavour's "\bin\" in bin.
        !listed_as_one(g_state.launcher_path + g_state.last_backslash + 1,
                       flavour().runtime_exe + sizeof "\\bin\\" - 1)) {
        if (!may_make_copy) {
            if (copy == nullptr || !may_stay(copy, paths->source, paths->copy)) return kCopyToMake;
        } else {
            if (copy != nullptr) platform::close_handle(copy);
            copy = bring(paths->source, paths->copy, kCopyAttempts);
            if (copy == nullptr) return kNoCopy;
        }
    }
    int proven = 1;
    for (uint32_t i = 0; i < g_held.count; ++i) {
        HeldLibrary& held = g_held.library[i];
        if (held.guard != nullptr && listed && listed_as_one(held.name, held.name)) continue;
        if (held.guard != nullptr) platform::close_handle(held.guard);
        held.guard = nullptr;
        // The rest stay held: their guards are let go when the launcher ends.
        if (!proven || !bring_library(*paths, held.name)) proven = 0;
    }
    return proven ? kProven : kNoCopy;
}

// The listings of the copy: what is done with each entry.
enum Visit { kDelete, kNote, kCount };

// Visits every entry that `pattern` lists until a visit gives 0, counting
// them in `entries`. Gives 1 when every entry was visited (none, when
// nothing matches); 0 when a visit gave 0 or the listing broke off.
int visit_entries(CopyPaths* paths, const char* pattern, Visit visit) {
    paths->entries = 0;
    platform::FindData entry;
    platform::FindHandle find = platform::find_first_file(pattern, &entry);
    if (find == nullptr) return platform::get_last_error() == platform::kErrorFileNotFound;
    int going;
    do {
        ++paths->entries;
        going = visit == kNote     ? note_library(*paths, entry.name)
                : visit == kDelete ? delete_entry(*paths, entry.attributes, entry.name)
                                   : 1;
    } while (going && platform::find_next_file(find, &entry));
    if (going) going = platform::get_last_error() == platform::kErrorNoMoreFiles;
    platform::find_close(find);
    return going;
}

// 1 when the copy folder lists `libraries` libraries.
int holds_only(CopyPaths* paths, uint32_t libraries) {
    return visit_entries(paths, paths->strays, kCount) && paths->entries == libraries;
}

// The first part of the copy: its paths, its folder, and a guard on the
// copy (linked first where its name is free). 0 when no copy can be made
// there (the runtime then starts itself).
int hold_copy() {
    if (g_state.last_backslash < 0) return 0;
    CopyPaths& paths = g_copy_paths;
    if (!form_copy_paths(g_state.runtime_home, g_state.launcher_path + g_state.last_backslash + 1,
                         &paths))
        return 0;

    // A copy folder that is a link is not used: its clean-up would delete
    // in the link's target.
    paths.fresh = 0;
    platform::FileStatus folder_status;
    if (platform::file_status_query(paths.folder, &folder_status)) {
        if ((folder_status.attributes & kNotAPlainFile) != platform::kFileAttributeDirectory) {
            return 0;
        }
    } else if (!create_copy_folder(&paths)) {
        return 0;
    }
    g_state.private_copy_guard = open_or_link(paths, paths.copy, paths.source);
    return 1;
}

// Lets go of the libraries a proof held.
void let_go_of_libraries() {
    for (uint32_t i = 0; i < g_held.count; ++i) {
        if (g_held.library[i].guard != nullptr) platform::close_handle(g_held.library[i].guard);
    }
    g_held.count = 0;
}

// The rest of the copy, its guard open: the libraries are held open (linked
// first where their names are free), then proven together with the copy.
// bin's listing names the libraries; where it cannot be read, a directory
// search does, and each is proven one by one. Then the copy folder is
// cleaned up.
Outcome prove_copy(int may_make_copy) {
    CopyPaths& paths = g_copy_paths;
    // A runtime without libraries needs none.
    g_held.count = 0;
    paths.listed = platform::read_folder_identities(kBinListing, paths.bin);
    if (!(paths.listed ? note_listed_libraries(&paths)
                       : visit_entries(&paths, paths.libraries, kNote))) {
        return kNoCopy;
    }
    hold_noted_libraries();
    const Outcome held = prove_held_files(&paths, may_make_copy);
    if (held != kProven) return held;
    // Every library of bin is beside the copy now, guarded: a listing of
    // as many libraries there holds no other. One that stays after the
    // clean-up (read-only, in use, a link) could be loaded: no copy then.
    const uint32_t libraries = paths.entries;
    const int swept = paths.listed && sweep_listed_folder(&paths);
    if (!swept) visit_entries(&paths, paths.programs, kDelete);
    if (!(swept && paths.entries == libraries) && !holds_only(&paths, libraries)) {
        visit_entries(&paths, paths.strays, kDelete);
        if (!holds_only(&paths, libraries)) return kNoCopy;
    }
    return kProven;
}

// A proof begun by begin_private_copy.
struct Proof {
    // Its thread, from its start beside the launch until it is awaited.
    platform::ThreadHandle thread;
    Outcome outcome;
    uint32_t error;  // the last system error of a proof that gave no copy
};
Proof g_proof;

void prove(int may_make_copy) {
    g_proof.outcome = prove_copy(may_make_copy);
    g_proof.error = platform::get_last_error();
}

// The proof beside the launch, which may not make the copy: a child may be
// mapping the copy's file meanwhile. Its thread writes no log line: the
// log is the launch's alone.
void prove_beside() { prove(0); }

// 1 when the proof holds, and the log says so.
int proven() {
    if (g_proof.outcome != kProven) return 0;
    log_line("private copy: ", g_state.runtime_exe_path);
    return 1;
}

// No copy: the runtime starts itself.
void give_up(uint32_t error) {
    log_line_number("private copy: none, the runtime starts itself; last system error ", error);
    // A copy given up after its guard was open is not started: let it go.
    release_private_copy_guard();
}

// Ends a proof: one that could not make the copy makes it one by one now.
// No copy leaves bin's own executable.
void settle_proof() {
    if (g_proof.outcome == kCopyToMake) {
        // The proof that makes the copy holds the libraries again.
        let_go_of_libraries();
        prove(1);
    }
    if (proven()) return;
    text::copy(g_state.runtime_exe_path, g_copy_paths.source);
    give_up(g_proof.error);
}

}  // namespace

void begin_private_copy() {
    g_proof.thread = nullptr;
    if (!g_state.private_copy) return;
    if (!hold_copy()) {
        give_up(platform::get_last_error());
        return;
    }
    // The copy's path was formed within a path's capacity.
    text::copy(g_state.runtime_exe_path, g_copy_paths.copy);
    // The proof runs beside the launch when the copy is held and the home
    // is one that no change of the current folder moves; else here, whole.
    if (g_state.private_copy_guard != nullptr && text::is_fully_absolute_path(g_state.runtime_home)) {
        g_proof.thread = platform::start_thread(prove_beside);
    }
    if (g_proof.thread != nullptr) return;
    prove(1);
    settle_proof();
}

int private_copy_awaited() { return g_proof.thread != nullptr; }

int await_private_copy() {
    platform::join_thread(g_proof.thread);
    g_proof.thread = nullptr;
    return proven();
}

void remake_private_copy() { settle_proof(); }

void release_private_copy_guard() {
    if (g_state.private_copy_guard == nullptr) return;
    platform::close_handle(g_state.private_copy_guard);
    g_state.private_copy_guard = nullptr;
}
