// The fake file and folder operations (platform/files.h).
#include "platform/fake/fake_files.h"

#include <algorithm>
#include <cstring>

#include "platform/files.h"
#include "platform/types.h"

namespace fake {

namespace {

FilesWorld& world() {
    static FilesWorld instance;
    return instance;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Looks at the first two characters alone, so "C:", "C:notes" and "C:\notes" all qualify; callers
// check for the separator themselves.
bool is_drive(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// Folds ASCII letters alone. Bytes of UTF-8 sequences lie outside a to z and pass through
// unchanged.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The current folder of a drive ("C:"), as a bare drive name resolves.
std::string drive_current_dir(char drive) {
    // Three sources in order: the current folder if it lies on this drive, then the environment
    // record named like "=D:", then the drive's root. With "C:\Apps" current and no record, 'd'
    // gives "D:\".
    const std::string current = world().current_dir;
    if (is_drive(current) && upper(current[0]) == upper(drive)) return current;
    auto record = world().environment.find(std::string("=") + upper(drive) + ":");
    if (record != world().environment.end()) return record->second;
    return std::string(1, upper(drive)) + ":\\";
}

// Splits `rest` into elements and applies them to `root` + `elements`.
std::string join_elements(const std::string& root, std::vector<std::string> base,
                          const std::string& rest) {
    // `base` is taken by value because the elements are applied to it in place. Root "C:", base
    // {"Apps"} and rest "..\Data\.\x" first pop "Apps", then push "Data" and "x", giving
    // "C:\Data\x".
    std::string element;
    auto apply = [&](const std::string& e) {
        if (e.empty() || e == ".") return;
        if (e == "..") {
            // A ".." with nothing left to remove is ignored, so a path cannot climb above its
            // root.
            if (!base.empty()) base.pop_back();
            return;
        }
        base.push_back(e);
    };
    for (char c : rest) {
        if (is_separator(c)) {
            apply(element);
            element.clear();
        } else {
            element += c;
        }
    }
    // The last element has no separator after it, so it is applied here. After a trailing
    // separator it is empty and ignored, which is why "C:\Apps\" becomes "C:\Apps".
    apply(element);
    std::string out = root;
    for (size_t i = 0; i < base.size(); ++i) {
        if (i > 0 || (!out.empty() && out.back() != '\\')) out += '\\';
        out += base[i];
    }
    // A bare drive gets its backslash back. The result "C:\" has three characters, the length by
    // which find and the folder listings recognise a drive root.
    if (base.empty() && is_drive(root) && root.size() == 2) out += '\\';
    return out;
}

// Splits a full path into its root ("C:" or "\\server\share") and elements.
void split_full(const std::string& full, std::string* root, std::vector<std::string>* elements) {
    // Splits at backslashes alone, so slashes must be converted before the call. "\\srv\share\a\b"
    // gives the root "\\srv\share" and the elements "a" and "b"; doubled backslashes yield no
    // empty elements.
    size_t start;
    if (full.rfind("\\\\", 0) == 0) {
        size_t server_end = full.find('\\', 2);
        size_t share_end =
            server_end == std::string::npos ? std::string::npos : full.find('\\', server_end + 1);
        *root = full.substr(0, share_end);
        // Without a backslash after the share the whole text is the root, and starting at the end
        // leaves the elements empty.
        start = share_end == std::string::npos ? full.size() : share_end;
    } else {
        *root = full.substr(0, 2);
        start = 2;
    }
    elements->clear();
    std::string element;
    for (size_t i = start; i < full.size(); ++i) {
        if (full[i] == '\\') {
            if (!element.empty()) elements->push_back(element);
            element.clear();
        } else {
            element += full[i];
        }
    }
    if (!element.empty()) elements->push_back(element);
}

// The root of a full path alone ("C:" or "\\server\share").
void split_root(const std::string& full, std::string* root) {
    std::vector<std::string> elements;
    split_full(full, root, &elements);
}

// The bits are combined, so a read-only file gives 0x21 and a folder that is a reparse point
// 0x410.
uint32_t attributes_of(const Entry& entry) {
    uint32_t attributes = entry.folder ? 0x10 : 0x20;  // DIRECTORY, or ARCHIVE
    if (entry.read_only) attributes |= 0x01;
    if (entry.reparse_point) attributes |= 0x400;
    return attributes;
}

bool has_wildcard(const std::string& path) { return path.find_first_of("?*") != std::string::npos; }

bool ends_in_separator(const std::string& path) {
    return !path.empty() && is_separator(path.back());
}

// The error for a missing entry: 2 when its folder exists, else 3.
uint32_t missing_error(const std::string& full) {
    // Just the immediate parent is looked at. With "C:\Apps" present, "C:\Apps\x.txt" gives 2,
    // while "C:\None\x.txt" gives 3 if "C:\None" does not exist.
    const Entry* parent = world().find(parent_of(full));
    return parent != nullptr && parent->folder ? 2 : 3;
}

bool parent_writable(const std::string& full) {
    // A missing parent counts as writable here, so a caller that needs the folder to exist has to
    // check that itself.
    const Entry* parent = world().find(parent_of(full));
    return parent == nullptr || !parent->deny_write;
}

int fail_with(uint32_t code) {
    // The returned 0 is the failure value of the calls that return an int or a length. Calls that
    // return a handle set the error themselves and return null.
    set_last_error(code);
    return 0;
}

// Gives the next listed entry that still exists.
bool take_next(std::vector<std::string>& names, platform::FindData* data) {
    while (!names.empty()) {
        // Copied out before the erase, which would leave a reference to the front element pointing
        // at something else. The list holds paths, not entries, so each one is looked up afresh
        // and shows its present size and attributes.
        const std::string full = names.front();
        names.erase(names.begin());
        const Entry* entry = world().find(full);
        if (entry == nullptr) continue;  // deleted since the search began
        const std::string name = full.substr(full.find_last_of('\\') + 1);
        data->attributes = attributes_of(*entry);
        data->size = entry->size;
        data->modified = entry->modified;
        // The buffer is cleared first and at most its size less one is copied, so the name ends in
        // a zero byte even when it had to be cut.
        std::memset(data->name, 0, sizeof data->name);
        std::memcpy(data->name, name.data(),
                    name.size() < sizeof data->name ? name.size() : sizeof data->name - 1);
        return true;
    }
    return false;
}

// A std::string must not be built from a null pointer, so null becomes a visible text that can
// also be recorded.
std::string text(const char* value) { return value == nullptr ? "(null)" : value; }

}  // namespace

FilesWorld& files() { return world(); }

void reset_files() {
    // Assigning a new world drops the entries and the open handles together, so a handle from
    // before the reset is unknown afterwards.
    world() = FilesWorld{};
    // The launcher's own file in the folder it starts from.
    world().add_file("C:\\Apps\\demo.exe", 4096);
}

// Serves both guard and append handles; false tells the caller that the handle is neither. Append
// handles add nothing to an entry's guard count, so dropping their record is enough.
bool close_file_guard(void* handle) {
    if (world().open_appends.erase(handle) > 0) return true;
    auto open = world().open_guards.find(handle);
    if (open == world().open_guards.end()) return false;
    Entry* entry = world().find(open->second);
    // The file is found again by its path and may be gone or may have been made anew since the
    // guard was opened. The test for a positive count keeps it from wrapping below zero.
    if (entry != nullptr && entry->guards > 0) --entry->guards;
    world().open_guards.erase(open);
    return true;
}

// Turns a path into the full form that serves as key in `entries`. With "C:\Apps" current, "x"
// gives "C:\Apps\x", "\x" gives "C:\x", "C:x" gives "C:\Apps\x" and "C:/a/../b" gives "C:\b".
std::string full_path(const std::string& path) {
    if (path.rfind("\\\\", 0) == 0 || path.rfind("//", 0) == 0) {
        std::string root;
        std::string normal = path;
        // split_full knows backslashes alone, so "//srv/share/a" has to become "\\srv\share\a"
        // first.
        for (char& c : normal) {
            if (c == '/') c = '\\';
        }
        std::vector<std::string> elements;
        split_full(normal, &root, &elements);
        // Only the root from the split is used. The remainder is parsed again by join_elements,
        // because split_full does not resolve "." and "..".
        return join_elements(root, {}, normal.substr(root.size()));
    }
    std::string root;
    std::vector<std::string> base;
    std::string rest;
    if (is_drive(path)) {
        root = path.substr(0, 2);  // the drive letter as given
        rest = path.substr(2);
        if (rest.empty() || !is_separator(rest[0])) {
            // A drive letter without a separator is relative to that drive's current folder. The
            // root is overwritten too, so its letter then comes from that folder and not from the
            // path given.
            split_full(drive_current_dir(path[0]), &root, &base);
        }
    } else {
        split_full(world().current_dir, &root, &base);
        // A leading separator means the root of the current drive or share: the root stays and the
        // folders below it are dropped. An empty path adds nothing and resolves to the current
        // folder itself.
        if (!path.empty() && is_separator(path[0])) base.clear();
        rest = path;
    }
    return join_elements(root, base, rest);
}

// Expects a full path. "C:\a\b" gives "C:\a", while "C:\a" gives "C:\" with its backslash, as
// drive roots are stored. "C:\" gives itself, so code that walks upwards needs its own stop.
std::string parent_of(const std::string& full) {
    size_t last = full.find_last_of('\\');
    if (last == std::string::npos) return full;
    if (last == 2 && is_drive(full)) return full.substr(0, 3);
    return full.substr(0, last);
}

// Matches without regard to ASCII case and without recursion: on a mismatch it goes back to the
// latest '*' and lets that take one character more. For "*.exe" and "a.b.exe" the star first takes
// "a", fails at 'b', and ends up taking "a.b".
bool name_matches(const std::string& pattern, const std::string& name) {
    // "*.*" stands for every name, as in the platform's search.
    if (pattern == "*.*") return true;
    size_t p = 0, n = 0, star = std::string::npos, mark = 0;
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The star matches nothing at first. Its place and the place in the name are kept for
            // a later retry.
            star = p++;
            mark = n;
        } else if (star != std::string::npos) {
            // Going back to the latest star is enough, since an earlier star that took more could
            // reach nothing this one cannot.
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up, so what is left of the pattern must have been stars alone. "a*" matches
    // "a", but "a?" does not, as '?' needs a character.
    return p == pattern.size();
}

// Makes missing parents first, so adding "C:\a\b\c" also adds "C:\a" and "C:\a\b". Drive roots are
// left out by the length test, because find makes them on demand.
Entry& FilesWorld::add_folder(const std::string& path) {
    const std::string full = full_path(path);
    const std::string parent = parent_of(full);
    if (parent != full && parent.size() > 3 && entries.count(parent) == 0) add_folder(parent);
    Entry& entry = entries[full];
    // The first spelling is kept when the folder is added again.
    if (entry.path.empty()) entry.path = full;
    entry.folder = true;
    return entry;
}

// Sets the size but not the content, so a file of 4096 bytes can have no content to read. Over an
// existing entry, fields not set here, such as content and read_only, keep their values.
Entry& FilesWorld::add_file(const std::string& path, uint32_t size) {
    const std::string full = full_path(path);
    const std::string parent = parent_of(full);
    if (parent.size() > 3 && entries.count(parent) == 0) add_folder(parent);
    Entry& entry = entries[full];
    entry.path = full;
    entry.folder = false;
    entry.size = size;
    // Every call hands out a new id, even for an existing path. Callers that make a hard link or
    // write a file in place put the wanted id back afterwards.
    entry.file_id = ++last_file_id;
    return entry;
}

// Files with the same file_id are hard links to one file. The address test comes first so that a
// folder yields itself, as folders are not compared by id.
std::vector<Entry*> FilesWorld::names_of(const Entry& entry) {
    std::vector<Entry*> names;
    for (auto& [full, other] : entries) {
        if (&other == &entry || (!other.folder && other.file_id == entry.file_id)) {
            names.push_back(&other);
        }
    }
    return names;
}

// A guard or a use through one name holds the file under all its names, so a hard link cannot be
// used to get round it.
bool FilesWorld::held(const Entry& entry) {
    for (const Entry* name : names_of(entry)) {
        if (name->guards > 0 || name->in_use) return true;
    }
    return false;
}

Entry& FilesWorld::add_link(const std::string& path, const std::string& existing) {
    // `existing` must name an entry. It is copied by value because add_file changes the map, and
    // may overwrite the very entry when both paths are the same.
    const Entry linked = *find(existing);
    Entry& made = add_file(path, linked.size);
    made.content = linked.content;
    made.modified = linked.modified;
    made.file_id = linked.file_id;
    return made;
}

// Resolves the path itself, so relative paths and full ones both work. Looking up a drive root
// inserts it, so even a query can add an entry; the listing loops therefore skip keys of three
// characters or fewer.
Entry* FilesWorld::find(const std::string& path) {
    const std::string full = full_path(path);
    auto found = entries.find(full);
    if (found != entries.end()) return &found->second;
    // A drive root always exists as a folder.
    if (full.size() == 3 && is_drive(full) && full[2] == '\\') {
        Entry& root = entries[full];
        root.path = full;
        root.folder = true;
        return &root;
    }
    return nullptr;
}

// A volume per drive letter or UNC share.
uint32_t volume_of(const std::string& path) {
    // The root is folded to upper case, so "c:\a" and "C:\b" share a volume number. The unsigned
    // arithmetic wraps, which is harmless here as the number just has to be the same for the same
    // root.
    std::string root;
    split_root(path, &root);
    uint32_t volume = 0x5EED0000;
    for (char c : root) volume = volume * 31 + static_cast<uint8_t>(upper(c));
    return volume;
}

}  // namespace fake

namespace platform {

// Answers as a directory search would, unlike get_file_status: a trailing separator gives error 2,
// and so does a drive root, although find knows it.
int file_status_query(const char* path, FileStatus* status) {
    const std::string given = fake::text(path);
    if (fake::enter("file_status_query", given)) return fake::fail_with(fake::injected_error());
    if (given.empty()) return fake::fail_with(2);
    if (fake::has_wildcard(given) || fake::ends_in_separator(given)) return fake::fail_with(2);
    const std::string full = fake::full_path(given);
    const fake::Entry* entry = fake::files().find(full);
    // A drive root is no directory entry: the search finds nothing there.
    if (entry == nullptr || full.size() == 3) return fake::fail_with(fake::missing_error(full));
    status->attributes = fake::attributes_of(*entry);
    status->size = entry->size;
    status->modified = entry->modified;
    return 1;
}

int get_file_status(const char* path, FileStatus* status) {
    const std::string given = fake::text(path);
    if (fake::enter("get_file_status", given)) return fake::fail_with(fake::injected_error());
    if (fake::has_wildcard(given)) return fake::fail_with(123);  // ERROR_INVALID_NAME
    const std::string full = fake::full_path(given);
    const fake::Entry* entry = fake::files().find(full);
    if (entry == nullptr) return fake::fail_with(fake::missing_error(full));
    status->attributes = fake::attributes_of(*entry);
    // A folder reports size 0 whatever its entry holds; file_status_query passes the entry's size
    // on as it is.
    status->size = entry->folder ? 0 : entry->size;
    status->modified = entry->modified;
    return 1;
}

FindHandle find_first_file(const char* pattern, FindData* data) {
    const std::string given = fake::text(pattern);
    if (fake::enter("find_first_file", given)) {
        fake::set_last_error(fake::injected_error());
        return nullptr;
    }
    if (given.empty() || fake::ends_in_separator(given)) {
        fake::set_last_error(2);
        return nullptr;
    }
    // Splits at the last separator of either kind: "C:\Apps\*.exe" gives the folder part
    // "C:\Apps\" and the pattern "*.exe". Without a separator the current folder is searched.
    size_t split = given.find_last_of("\\/");
    const std::string folder_part = split == std::string::npos ? "" : given.substr(0, split + 1);
    const std::string name_pattern = split == std::string::npos ? given : given.substr(split + 1);
    const std::string folder = fake::full_path(folder_part.empty() ? "." : folder_part);
    const fake::Entry* folder_entry = fake::files().find(folder);
    if (folder_entry == nullptr || !folder_entry->folder) {
        fake::set_last_error(3);
        return nullptr;
    }
    std::vector<std::string> names;
    for (const auto& [full, entry] : fake::files().entries) {
        // Direct children alone are wanted, so the parent must equal the folder. Drive roots are
        // skipped because parent_of gives them back as their own parent and "C:\" would list
        // itself.
        if (full.size() <= 3 || !fake::equal_nocase(fake::parent_of(full), folder)) continue;
        const std::string name = full.substr(full.find_last_of('\\') + 1);
        if (fake::name_matches(name_pattern, name)) names.push_back(entry.path);
    }
    if (names.empty()) {
        fake::set_last_error(2);
        return nullptr;
    }
    void* handle = fake::new_handle();
    // The matches are fixed here, so files added later do not turn up in this search. The first
    // one is taken from the stored list, so that find_next_file goes on with the second.
    fake::files().open_finds[handle] = names;
    if (!fake::take_next(fake::files().open_finds[handle], data)) {
        fake::files().open_finds.erase(handle);
        fake::set_last_error(2);
        return nullptr;
    }
    return handle;
}

int find_next_file(FindHandle find, FindData* data) {
    if (fake::enter("find_next_file", fake::hex(reinterpret_cast<uintptr_t>(find)))) {
        return fake::fail_with(fake::injected_error());
    }
    auto open = fake::files().open_finds.find(find);
    if (open == fake::files().open_finds.end()) return fake::fail_with(6);
    if (fake::take_next(open->second, data)) return 1;
    return fake::fail_with(18);  // ERROR_NO_MORE_FILES
}

void find_close(FindHandle find) {
    // The result is ignored: a scripted failure is recorded, yet the search is closed all the
    // same. An unknown handle changes nothing.
    fake::enter("find_close", fake::hex(reinterpret_cast<uintptr_t>(find)));
    fake::files().open_finds.erase(find);
}

uint32_t get_file_attributes(const char* path) {
    const std::string given = fake::text(path);
    if (fake::enter("get_file_attributes", given)) {
        fake::set_last_error(fake::injected_error());
        return kInvalidFileAttributes;
    }
    if (fake::has_wildcard(given)) {
        fake::set_last_error(123);  // ERROR_INVALID_NAME
        return kInvalidFileAttributes;
    }
    const std::string full = fake::full_path(given);
    const fake::Entry* entry = fake::files().find(full);
    if (entry == nullptr || (fake::ends_in_separator(given) && !entry->folder)) {
        // A file named with a trailing separator, such as "C:\Apps\demo.exe\", gives 123, while a
        // missing entry gives 2 or 3 depending on its folder.
        fake::set_last_error(entry == nullptr ? fake::missing_error(full) : 123);
        return kInvalidFileAttributes;
    }
    return fake::attributes_of(*entry);
}

int create_directory(const char* path) {
    const std::string given = fake::text(path);
    if (fake::enter("create_directory", given)) return fake::fail_with(fake::injected_error());
    const std::string full = fake::full_path(given);
    if (fake::files().find(full) != nullptr) return fake::fail_with(183);  // ALREADY_EXISTS
    const fake::Entry* parent = fake::files().find(fake::parent_of(full));
    // Must be checked here, since add_folder would quietly make the missing parents and the call
    // makes one level alone.
    if (parent == nullptr || !parent->folder) return fake::fail_with(3);
    if (parent->deny_write) return fake::fail_with(5);
    fake::files().add_folder(full);
    return 1;
}

int delete_file(const char* path) {
    const std::string given = fake::text(path);
    if (fake::enter("delete_file", given)) return fake::fail_with(fake::injected_error());
    const std::string full = fake::full_path(given);
    fake::Entry* entry = fake::files().find(full);
    if (entry == nullptr) return fake::fail_with(fake::missing_error(full));
    // The order decides the error: a guard on this very name gives 32, while a guard through
    // another hard link, or a file in use, is found by held below and gives 5.
    if (entry->guards > 0) return fake::fail_with(32);  // ERROR_SHARING_VIOLATION
    if (entry->folder || entry->read_only || fake::files().held(*entry) ||
        !fake::parent_writable(full)) {
        return fake::fail_with(5);
    }
    // Removes this name alone. Other hard links are entries of their own and keep their content.
    fake::files().entries.erase(full);
    return 1;
}

int copy_file(const char* source, const char* target, int fail_if_exists) {
    const std::string from = fake::text(source);
    const std::string to = fake::text(target);
    if (fake::enter("copy_file", from + " -> " + to + " " + std::to_string(fail_if_exists))) {
        // Cut: the copy broke off half-way (the disk is full) and left what
        // it had written.
        const fake::Entry* in = fake::files().find(from);
        const fake::Entry* out = fake::files().find(to);
        const fake::Entry* folder = fake::files().find(fake::parent_of(fake::full_path(to)));
        const bool writable =
            out == nullptr || (!out->folder && !out->read_only && !out->in_use && out->guards == 0);
        if (fake::injected_cut() && in != nullptr && !in->folder && writable && folder != nullptr &&
            folder->folder && !folder->deny_write) {
            // A source of 4096 bytes leaves a target of 2048. If the cut was asked for but the
            // target could not have been written, the plain injected error is given instead and
            // nothing changes.
            fake::files().add_file(to, in->size / 2);
            return fake::fail_with(112);  // ERROR_DISK_FULL
        }
        return fake::fail_with(fake::injected_error());
    }
    const fake::Entry* in = fake::files().find(from);
    if (in == nullptr) return fake::fail_with(fake::missing_error(fake::full_path(from)));
    if (in->folder) return fake::fail_with(5);
    const std::string full = fake::full_path(to);
    const fake::Entry* out = fake::files().find(full);
    if (out != nullptr) {
        if (fail_if_exists) return fake::fail_with(80);                  // ERROR_FILE_EXISTS
        if (out->folder || out->read_only) return fake::fail_with(5);
        if (fake::files().held(*out)) return fake::fail_with(32);  // SHARING_VIOLATION
        // A target that is a name of the source's own file: the system
        // empties the file to write it and so copies nothing into it.
        if (out->file_id == in->file_id) {
            for (fake::Entry* name : fake::files().names_of(*out)) {
                name->content.clear();
                name->size = 0;
            }
            return 1;
        }
    }
    const fake::Entry* parent = fake::files().find(fake::parent_of(full));
    if (parent == nullptr || !parent->folder) return fake::fail_with(3);
    if (parent->deny_write) return fake::fail_with(5);
    // Taken by value before anything is written, so the steps below do not depend on the source's
    // entry while the map changes.
    const fake::Entry copied = *in;
    // A target that is a hard link is written in place: every name of its
    // file sees the new bytes.
    if (out != nullptr) {
        for (fake::Entry* name : fake::files().names_of(*out)) {
            // The target's own name is left to add_file below. The other names receive content,
            // size and time, but not the read-only and executable flags.
            if (name->path == out->path) continue;
            name->content = copied.content;
            name->size = copied.size;
            name->modified = copied.modified;
        }
    }
    // add_file gives out a new id, which would cut the target off from its other hard links, so
    // the old one is kept and put back. Here 0 stands for no earlier target.
    const uint64_t kept_id = out != nullptr ? out->file_id : 0;
    fake::Entry& made = fake::files().add_file(full, copied.size);
    if (kept_id != 0) made.file_id = kept_id;
    made.content = copied.content;
    made.read_only = copied.read_only;
    made.not_executable = copied.not_executable;
    made.modified = copied.modified;
    made.in_use = false;
    return 1;
}

FileHandle open_file_guard(const char* path) {
    const std::string given = fake::text(path);
    if (fake::enter("open_file_guard", given)) {
        fake::set_last_error(fake::injected_error());
        return nullptr;
    }
    fake::Entry* entry = fake::files().find(given);
    if (entry == nullptr || entry->folder) {
        fake::set_last_error(entry == nullptr ? fake::missing_error(fake::full_path(given)) : 5);
        return nullptr;
    }
    // Guards are counted, so a file opened twice stays guarded until both handles are closed.
    // Until then delete_file, move_file, write_whole_file, open_append_file and a copy over it
    // refuse this name.
    ++entry->guards;
    void* handle = fake::new_handle();
    // The path is stored and not a pointer, so an entry erased later is noticed at the next
    // lookup.
    fake::files().open_guards[handle] = entry->path;
    return handle;
}

int same_contents(FileHandle file, const char* path) {
    const std::string given = fake::text(path);
    if (fake::enter("same_contents", fake::hex(reinterpret_cast<uintptr_t>(file)) + " " + given)) {
        return fake::fail_with(fake::injected_error());
    }
    auto open = fake::files().open_guards.find(file);
    if (open == fake::files().open_guards.end()) return fake::fail_with(6);
    const fake::Entry* first = fake::files().find(open->second);
    const fake::Entry* second = fake::files().find(given);
    if (first == nullptr || second == nullptr || second->folder) return fake::fail_with(2);
    // Sizes are compared as well because add_file can set one without content: two files with
    // empty content but sizes 4096 and 0 differ. A difference also returns 0, but leaves the last
    // error as it was.
    return first->size == second->size && first->content == second->content;
}

int read_folder_identities(uint32_t slot, const char* folder) {
    const std::string given = fake::text(folder);
    if (fake::enter("read_folder_identities", std::to_string(slot) + " " + given)) {
        if (slot < kListingSlots) fake::files().listings[slot] = {};
        return fake::fail_with(fake::injected_error());
    }
    if (slot >= kListingSlots) return fake::fail_with(87);  // INVALID_PARAMETER
    fake::FilesWorld::Listing& listing = fake::files().listings[slot];
    // The slot is emptied before the checks and filled after the last one. A failed read thus
    // leaves an invalid slot, not the previous folder's listing.
    listing = {};
    const std::string full = fake::full_path(given);
    const fake::Entry* folder_entry = fake::files().find(full);
    if (folder_entry == nullptr) return fake::fail_with(fake::missing_error(full));
    if (!folder_entry->folder) return fake::fail_with(267);  // DIRECTORY
    fake::FilesWorld::Listing read;
    read.walk = {{".", 0x10}, {"..", 0x10}};
    size_t entries = 2;  // "." and ".."
    for (const auto& [path, entry] : fake::files().entries) {
        if (path.size() <= 3 || !fake::equal_nocase(fake::parent_of(path), full)) continue;
        ++entries;
        read.walk.emplace_back(entry.path.substr(entry.path.find_last_of('\\') + 1),
                               fake::attributes_of(entry));
        // Folders and reparse points appear in the walk but get no identity, so listed_identity
        // does not find them.
        if (entry.folder || entry.reparse_point) continue;
        read.ids[entry.path.substr(entry.path.find_last_of('\\') + 1)] = entry.file_id;
    }
    // All or nothing: with a capacity of 5 a folder of three entries fits, as "." and ".." count
    // too, and one of four fails with the slot left invalid.
    if (entries > fake::files().listing_capacity) return fake::fail_with(234);  // MORE_DATA
    read.valid = true;
    read.volume = fake::volume_of(full);
    listing = read;
    return 1;
}

int listed_identity(uint32_t slot, const char* name, FileIdentity* identity) {
    const std::string given = fake::text(name);
    if (fake::enter("listed_identity", std::to_string(slot) + " " + given)) {
        return fake::fail_with(fake::injected_error());
    }
    // Answers from the listing as it was read, so later changes to the folder do not show. An
    // unread slot or an unlisted name returns 0 without setting an error.
    if (slot >= kListingSlots || !fake::files().listings[slot].valid) return 0;
    const fake::FilesWorld::Listing& listing = fake::files().listings[slot];
    // Exactly the listed name: letter case counts.
    auto found = listing.ids.find(given);
    if (found == listing.ids.end()) return 0;
    identity->volume = listing.volume;
    // The 64-bit id is split into two halves: 0x100000002 gives index_high 1 and index_low 2.
    identity->index_high = static_cast<uint32_t>(found->second >> 32);
    identity->index_low = static_cast<uint32_t>(found->second);
    return 1;
}

// The cursor belongs to the caller and starts at 0. It moves on success alone, so a call that
// failed can be repeated for the same entry, and several walks of one slot do not disturb each
// other.
int next_listed_entry(uint32_t slot, uint32_t* cursor, ListedEntry* entry) {
    if (fake::enter("next_listed_entry", std::to_string(slot) + " " + std::to_string(*cursor))) {
        return fake::fail_with(fake::injected_error());
    }
    if (slot >= kListingSlots || !fake::files().listings[slot].valid) {
        return fake::fail_with(13);  // INVALID_DATA
    }
    const auto& walk = fake::files().listings[slot].walk;
    if (*cursor >= walk.size()) return fake::fail_with(18);  // NO_MORE_FILES
    const auto& [name, attributes] = walk[*cursor];
    entry->attributes = attributes;
    if (name.size() < kMaxPath) {
        std::copy(name.begin(), name.end(), entry->name);
        entry->name[name.size()] = '\0';
    } else {
        // A name too long for the buffer is given as empty and not cut, so it cannot pass for
        // another file. The call still succeeds and the cursor moves past it.
        entry->name[0] = '\0';
    }
    ++*cursor;
    return 1;
}

int file_identity(FileHandle file, FileIdentity* identity) {
    // The record names the file open as the handle too.
    auto open = fake::files().open_guards.find(file);
    const std::string named = open == fake::files().open_guards.end() ? "" : " " + open->second;
    if (fake::enter("file_identity", fake::hex(reinterpret_cast<uintptr_t>(file)) + named)) {
        return fake::fail_with(fake::injected_error());
    }
    if (open == fake::files().open_guards.end()) return fake::fail_with(6);  // INVALID_HANDLE
    const fake::Entry* entry = fake::files().find(open->second);
    if (entry == nullptr) return fake::fail_with(6);
    identity->volume = fake::volume_of(entry->path);
    identity->index_high = static_cast<uint32_t>(entry->file_id >> 32);
    identity->index_low = static_cast<uint32_t>(entry->file_id);
    return 1;
}

int create_hard_link(const char* link, const char* existing) {
    const std::string to = fake::text(link);
    const std::string from = fake::text(existing);
    if (fake::enter("create_hard_link", to + " -> " + from)) {
        return fake::fail_with(fake::injected_error());
    }
    const std::string full = fake::full_path(to);
    const fake::Entry* in = fake::files().find(from);
    if (in == nullptr) return fake::fail_with(fake::missing_error(fake::full_path(from)));
    if (in->folder) return fake::fail_with(5);
    const fake::Entry* parent = fake::files().find(fake::parent_of(full));
    if (parent == nullptr || !parent->folder) return fake::fail_with(3);
    // The volume refuses the request before it looks at the name (FAT has
    // no links): INVALID_FUNCTION.
    if (parent->links_refused) return fake::fail_with(1);
    if (fake::files().find(full) != nullptr) return fake::fail_with(183);  // ALREADY_EXISTS
    if (parent->deny_write) return fake::fail_with(5);
    std::string root_in;
    std::string root_out;
    fake::split_root(in->path, &root_in);
    fake::split_root(full, &root_out);
    // A hard link cannot cross volumes, so the drive or share of both paths must agree, letter
    // case aside.
    if (!fake::equal_nocase(root_in, root_out)) return fake::fail_with(17);  // NOT_SAME_DEVICE
    const fake::Entry linked = *in;
    fake::Entry& made = fake::files().add_file(full, linked.size);
    made.content = linked.content;
    made.read_only = linked.read_only;
    made.not_executable = linked.not_executable;
    made.modified = linked.modified;
    // The shared id is what makes the two entries names of one file; the bytes themselves are
    // copied into each. It must follow add_file, which has just assigned a new one.
    made.file_id = linked.file_id;
    return 1;
}

int set_current_directory(const char* path) {
    const std::string given = fake::text(path);
    if (fake::enter("set_current_directory", given)) return fake::fail_with(fake::injected_error());
    const std::string full = fake::full_path(given);
    const fake::Entry* entry = fake::files().find(full);
    if (entry == nullptr) return fake::fail_with(fake::missing_error(full));
    if (!entry->folder) return fake::fail_with(267);  // ERROR_DIRECTORY
    // Kept as given (letter case included), as the system keeps it.
    fake::files().current_dir = full;
    return 1;
}

uint32_t get_current_directory(uint32_t capacity, char* buffer) {
    if (fake::enter("get_current_directory", std::to_string(capacity))) {
        // Cut: the folder needs more room than the buffer has.
        if (fake::injected_cut()) return capacity + 1;
        fake::set_last_error(fake::injected_error());
        return 0;
    }
    const std::string& current = fake::files().current_dir;
    // When the buffer is too small the result counts the terminator, on success it does not.
    // "C:\Apps" has 7 characters: capacity 8 returns 7, capacity 7 returns 8 and leaves the buffer
    // untouched.
    if (current.size() + 1 > capacity) return static_cast<uint32_t>(current.size() + 1);
    std::memcpy(buffer, current.c_str(), current.size() + 1);
    return static_cast<uint32_t>(current.size());
}

uint32_t read_file_head(const char* path, void* buffer, uint32_t size) {
    const std::string given = fake::text(path);
    if (fake::enter("read_file_head", given + " " + std::to_string(size))) {
        // Cut: the read stopped half-way, as a read of a file being
        // replaced can.
        if (!fake::injected_cut()) return fake::fail_with(fake::injected_error());
        // A cut read goes on and succeeds with fewer bytes: a request for 64 returns at most 32,
        // and no error is set.
        size /= 2;
    }
    if (given.empty() || fake::has_wildcard(given)) return fake::fail_with(123);
    const std::string full = fake::full_path(given);
    const fake::Entry* entry = fake::files().find(full);
    if (entry == nullptr) return fake::fail_with(fake::missing_error(full));
    if (entry->folder) return fake::fail_with(5);
    // Counts the content and not the entry's size, so a file added with a size alone reads as 0
    // bytes. An empty file returns 0 as a failure does, but without setting an error.
    const size_t got = entry->content.size() < size ? entry->content.size() : size;
    if (got > 0) std::memcpy(buffer, entry->content.data(), got);
    return static_cast<uint32_t>(got);
}

FileHandle open_append_file(const char* path) {
    const std::string given = fake::text(path);
    if (fake::enter("open_append_file", given)) {
        fake::set_last_error(fake::injected_error());
        return nullptr;
    }
    if (given.empty() || fake::has_wildcard(given)) {
        fake::set_last_error(123);
        return nullptr;
    }
    const std::string full = fake::full_path(given);
    fake::Entry* entry = fake::files().find(full);
    const fake::Entry* parent = fake::files().find(fake::parent_of(full));
    uint32_t error = 0;
    if (entry == nullptr && (parent == nullptr || !parent->folder)) error = 3;
    if ((entry == nullptr && parent != nullptr && parent->deny_write) ||
        (entry != nullptr && (entry->folder || entry->read_only || entry->guards > 0))) {
        error = 5;
    }
    if (error != 0) {
        fake::set_last_error(error);
        return nullptr;
    }
    if (entry == nullptr) fake::files().add_file(full);
    void* handle = fake::new_handle();
    // Looked up again because `entry` is still null when the file has just been made. The handle
    // keeps the path, and write_file finds the file through it.
    fake::files().open_appends[handle] = fake::files().find(full)->path;
    return handle;
}

int write_file(FileHandle file, const char* bytes, uint32_t count) {
    if (fake::enter("write_file", fake::hex(reinterpret_cast<uintptr_t>(file)) + " " +
                                      std::to_string(count))) {
        return fake::fail_with(fake::injected_error());
    }
    auto open = fake::files().open_appends.find(file);
    if (open == fake::files().open_appends.end()) return fake::fail_with(6);
    fake::Entry* entry = fake::files().find(open->second);
    if (entry == nullptr) return fake::fail_with(6);
    entry->content.append(bytes, count);
    // The size follows the content from here on: a file added as 4096 bytes without content
    // reports 10 after a write of 10 bytes.
    entry->size = static_cast<uint32_t>(entry->content.size());
    return 1;
}

int write_whole_file(const char* path, const char* bytes, uint32_t count) {
    const std::string given = fake::text(path);
    // The scripted failure is kept for later and not acted on at once. A refusal that the files
    // themselves cause comes first and gives its own error, and a scripted failure still empties
    // or half fills the file.
    const bool fail = fake::enter("write_whole_file", given + " " + std::to_string(count));
    const std::string full = fake::full_path(given);
    fake::Entry* entry = fake::files().find(full);
    if (entry != nullptr && entry->guards > 0) return fake::fail_with(32);  // SHARING_VIOLATION
    if (entry != nullptr && (entry->folder || entry->read_only || fake::files().held(*entry)))
        return fake::fail_with(5);
    const fake::Entry* parent = fake::files().find(fake::parent_of(full));
    if (entry == nullptr && (parent == nullptr || !parent->folder)) return fake::fail_with(3);
    if (entry == nullptr && parent->deny_write) return fake::fail_with(5);
    // An existing file is rewritten in place and keeps its file_id and flags; add_file would have
    // given it a new id.
    fake::Entry& file = entry != nullptr ? *entry : fake::files().add_file(full);
    // Cut: the disk filled up half-way; the file keeps what was written.
    const uint32_t written = fail && fake::injected_cut() ? count / 2 : fail ? 0 : count;
    file.content.assign(bytes, written);
    file.size = written;
    if (fail) return fake::fail_with(fake::injected_error());
    return 1;
}

int move_file(const char* from, const char* to) {
    const std::string source = fake::text(from);
    const std::string target = fake::text(to);
    if (fake::enter("move_file", source + " -> " + target))
        return fake::fail_with(fake::injected_error());
    const std::string full_from = fake::full_path(source);
    const std::string full_to = fake::full_path(target);
    fake::Entry* entry = fake::files().find(full_from);
    if (entry == nullptr) return fake::fail_with(fake::missing_error(full_from));
    // A move does not replace a target, and moving a file onto its own path fails here as well.
    if (fake::files().find(full_to) != nullptr) return fake::fail_with(183);
    const fake::Entry* parent = fake::files().find(fake::parent_of(full_to));
    if (parent == nullptr || !parent->folder) return fake::fail_with(3);
    // Looks at the guards of this name alone. Unlike delete_file, it does not ask held, so a file
    // marked in_use can be moved.
    if (entry->guards > 0) return fake::fail_with(32);  // ERROR_SHARING_VIOLATION
    if (entry->folder || !fake::parent_writable(full_from) || parent->deny_write)
        return fake::fail_with(5);
    // Copied before the erase, which destroys the entry that `entry` points to. The file_id goes
    // along, so hard links stay linked.
    fake::Entry moved = *entry;
    moved.path = full_to;
    fake::files().entries.erase(full_from);
    fake::files().entries[full_to] = moved;
    return 1;
}

uint32_t get_environment_variable(const char* name, char* buffer, uint32_t capacity) {
    const std::string key = fake::text(name);
    if (fake::enter("get_environment_variable", key + " " + std::to_string(capacity))) {
        // Cut: the variable grew past the buffer between two reads.
        if (fake::injected_cut()) return capacity + 1;
        return fake::fail_with(203);  // ERROR_ENVVAR_NOT_FOUND
    }
    auto found = fake::files().environment.find(key);
    if (found == fake::files().environment.end()) return fake::fail_with(203);
    const std::string& value = found->second;
    // Same convention as get_current_directory: "abc" returns 3 with room for 4 bytes, and 4 with
    // room for 3. A variable set to an empty text returns 0 without setting an error, which tells
    // it from a missing one.
    if (value.size() + 1 > capacity) return static_cast<uint32_t>(value.size() + 1);
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    return static_cast<uint32_t>(value.size());
}

int set_environment_variable(const char* name, const char* value) {
    const std::string key = fake::text(name);
    if (fake::enter("set_environment_variable", key + "=" + fake::text(value))) {
        return fake::fail_with(fake::injected_error());
    }
    // Null removes the variable, while an empty text stays as a variable that exists. Records such
    // as "=D:" can be set here too, and drive_current_dir then resolves "D:x" through them.
    if (value == nullptr) {
        fake::files().environment.erase(key);
    } else {
        fake::files().environment[key] = value;
    }
    return 1;
}

}  // namespace platform
