#include <windows.h>

#include "platform/files.h"
#include "platform/process.h"

namespace platform {

static void copy_find_data(const WIN32_FIND_DATAA& found, FindData* data) {
    data->attributes = found.dwFileAttributes;
    data->size = found.nFileSizeLow;
    data->modified = found.ftLastWriteTime.dwLowDateTime;
    unsigned i = 0;
    // Stops one short of the array, so the terminator always fits; a longer name is cut.
    for (; i + 1 < sizeof data->name && found.cFileName[i] != '\0'; ++i) {
        data->name[i] = found.cFileName[i];
    }
    data->name[i] = '\0';
}

int file_status_query(const char* path, FileStatus* status) {
    // FindFirstFileA takes a pattern, so a wildcard would report the status of whichever entry
    // matched first.
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '?' || *p == '*') return 0;
    }
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(path, &found);
    if (find == INVALID_HANDLE_VALUE || find == nullptr) return 0;
    // One entry is enough; its data is already in found, so the search can end before the fields
    // are read.
    FindClose(find);
    status->attributes = found.dwFileAttributes;
    status->size = found.nFileSizeLow;
    status->modified = found.ftLastWriteTime.dwLowDateTime;
    return 1;
}

int get_file_status(const char* path, FileStatus* status) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return 0;
    status->attributes = data.dwFileAttributes;
    status->size = data.nFileSizeLow;
    status->modified = data.ftLastWriteTime.dwLowDateTime;
    return 1;
}

FindHandle find_first_file(const char* pattern, FindData* data) {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(pattern, &found);
    // Nothing may disturb the last error here: visit_entries tells a pattern without matches from
    // a failed listing by it.
    if (find == INVALID_HANDLE_VALUE) return nullptr;
    copy_find_data(found, data);
    return find;
}

int find_next_file(FindHandle find, FindData* data) {
    WIN32_FIND_DATAA found;
    // 0 means the end of the listing or a failure; the last error tells which, and find stays open
    // either way until find_close.
    if (!FindNextFileA(find, &found)) return 0;
    copy_find_data(found, data);
    return 1;
}

void find_close(FindHandle find) {
    if (find != nullptr) FindClose(find);
}

// A failure gives 0xFFFFFFFF, not 0.
uint32_t get_file_attributes(const char* path) { return GetFileAttributesA(path); }

int create_directory(const char* path) { return CreateDirectoryA(path, nullptr); }

int delete_file(const char* path) { return DeleteFileA(path); }

int copy_file(const char* source, const char* target, int fail_if_exists) {
    return CopyFileA(source, target, fail_if_exists);
}

// Opens an existing file for reading, shared as `share` allows: the file, or
// null when it cannot be opened.
static HANDLE open_for_reading(const char* path, DWORD share) {
    HANDLE file = CreateFileA(path, GENERIC_READ, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

// Sharing for reading alone makes the open handle the guard: others can read the file but neither
// write nor delete it, and the open fails while someone holds it for writing.
FileHandle open_file_guard(const char* path) { return open_for_reading(path, FILE_SHARE_READ); }

// Room for one read of each file, in the image's zeroed data, which takes
// no file bytes.
enum : DWORD { kFileBlock = 65536 };
// Shared by every call of same_contents, so two comparisons must not run at once.
static char g_file_block[2 * kFileBlock];

// Compares from the current position of file, which is left at its end when all matches and stays
// open for the caller. Two files of 70000 bytes give reads of 65536, 4464 and 0, and the empty
// read ends the loop. Against a file of 65536 bytes the second round reads 4464 and 0, so the
// counts differ and the result is 0.
int same_contents(FileHandle file, const char* path) {
    HANDLE other = open_for_reading(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (other == nullptr) return 0;
    char* const block = g_file_block;
    DWORD read[2];
    int same;
    do {
        same = ReadFile(file, block, kFileBlock, &read[0], nullptr) &&
               ReadFile(other, block + kFileBlock, kFileBlock, &read[1], nullptr) &&
               read[0] == read[1];
        // A loop of its own: memcmp would bring the whole of crt_win32 in.
        for (DWORD i = 0; same && i < read[0]; ++i) same = block[i] == block[kFileBlock + i];
    } while (same && read[0] != 0);
    close_handle(other);
    return same;
}

int file_identity(FileHandle file, FileIdentity* identity) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information)) return 0;
    identity->volume = information.dwVolumeSerialNumber;
    identity->index_high = information.nFileIndexHigh;
    identity->index_low = information.nFileIndexLow;
    return 1;
}

// The folder listings (read_folder_identities), in the image's zeroed data.
// A slot's volume is valid when its listing is.
enum : DWORD { kListingBytes = 65536, kListingOverflowBytes = 1024 };
// next_listed_entry's cursor after the last entry, and after a bad offset.
enum : DWORD { kListingEnd = kListingBytes + 1, kListingBroken = kListingBytes + 2 };
alignas(8) static unsigned char g_listings[kListingSlots][kListingBytes];
alignas(8) static unsigned char g_listing_overflow[kListingOverflowBytes];
static DWORD g_listing_volume[kListingSlots];
static int g_listing_valid[kListingSlots];

int read_folder_identities(uint32_t slot, const char* folder) {
    if (slot >= kListingSlots) return 0;
    g_listing_valid[slot] = 0;
    HANDLE handle =
        CreateFileA(folder, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return 0;
    BY_HANDLE_FILE_INFORMATION information;
    // The whole listing in one read: a second read that still finds an
    // entry means it did not fit.
    const int read = GetFileInformationByHandle(handle, &information) &&
                     (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                     GetFileInformationByHandleEx(handle, FileIdBothDirectoryRestartInfo,
                                                  g_listings[slot], kListingBytes) &&
                     !GetFileInformationByHandleEx(handle, FileIdBothDirectoryInfo,
                                                   g_listing_overflow, kListingOverflowBytes) &&
                     GetLastError() == ERROR_NO_MORE_FILES;
    CloseHandle(handle);
    if (!read) return 0;
    g_listing_volume[slot] = information.dwVolumeSerialNumber;
    g_listing_valid[slot] = 1;
    return 1;
}

int listed_identity(uint32_t slot, const char* name, FileIdentity* identity) {
    if (slot >= kListingSlots || !g_listing_valid[slot]) return 0;
    WCHAR wide[MAX_PATH];
    const int count = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, -1, wide, MAX_PATH);
    if (count <= 1) return 0;
    const DWORD length = static_cast<DWORD>(count - 1) * sizeof(WCHAR);
    const unsigned char* at = g_listings[slot];
    const unsigned char* const end = at + kListingBytes;
    for (;;) {
        const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
        const DWORD next = entry->NextEntryOffset;
        int same =
            (entry->FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
                0 &&
            entry->FileNameLength == length && at + sizeof(FILE_ID_BOTH_DIR_INFO) + length <= end;
        for (int i = 0; same && i < count - 1; ++i) same = entry->FileName[i] == wide[i];
        if (same) {
            identity->volume = g_listing_volume[slot];
            identity->index_high = static_cast<uint32_t>(entry->FileId.HighPart);
            identity->index_low = entry->FileId.LowPart;
            return 1;
        }
        // The system's offsets stay inside what it wrote; a bad one ends
        // the look rather than reading past the slot.
        if (next == 0 || next > static_cast<DWORD>(end - at) - sizeof(FILE_ID_BOTH_DIR_INFO)) {
            return 0;
        }
        at += next;
    }
}

int next_listed_entry(uint32_t slot, uint32_t* cursor, ListedEntry* entry) {
    // The cursor is the next entry's offset plus one (0 for the first);
    // past the slot once the last was given.
    const DWORD at = *cursor == 0 ? 0 : *cursor - 1;
    if (*cursor == kListingEnd) {
        SetLastError(ERROR_NO_MORE_FILES);
        return 0;
    }
    SetLastError(ERROR_INVALID_DATA);
    if (slot >= kListingSlots || !g_listing_valid[slot] ||
        at > kListingBytes - sizeof(FILE_ID_BOTH_DIR_INFO)) {
        return 0;
    }
    const auto* listed = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(g_listings[slot] + at);
    const DWORD bytes = listed->FileNameLength;
    if (bytes > kListingBytes - sizeof(FILE_ID_BOTH_DIR_INFO) - at) return 0;
    entry->attributes = listed->FileAttributes;
    const int written =
        WideCharToMultiByte(CP_ACP, 0, listed->FileName, static_cast<int>(bytes / sizeof(WCHAR)),
                            entry->name, kMaxPath - 1, nullptr, nullptr);
    entry->name[written > 0 ? written : 0] = '\0';
    // A bad offset breaks the walk off rather than reading past the slot.
    const DWORD next = listed->NextEntryOffset;
    *cursor = next == 0 ? kListingEnd : next > kListingBytes - at ? kListingBroken : at + next + 1;
    return 1;
}

int create_hard_link(const char* link, const char* existing) {
    return CreateHardLinkA(link, existing, nullptr);
}

int set_current_directory(const char* path) { return SetCurrentDirectoryA(path); }

// Gives the length without the NUL, or, when capacity is too small, the size needed with it; a
// result of capacity or more means the path was not stored.
uint32_t get_current_directory(uint32_t capacity, char* buffer) {
    return GetCurrentDirectoryA(capacity, buffer);
}

uint32_t read_file_head(const char* path, void* buffer, uint32_t size) {
    // Shares everything, so that a file others are writing or deleting can still be read.
    HANDLE file = open_for_reading(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (file == nullptr) return 0;
    DWORD got = 0;
    if (!ReadFile(file, buffer, size, &got, nullptr)) got = 0;
    CloseHandle(file);
    return got;
}

FileHandle open_append_file(const char* path) {
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

int write_file(FileHandle file, const char* bytes, uint32_t count) {
    DWORD written = 0;
    return WriteFile(file, bytes, count, &written, nullptr) && written == count;
}

int write_whole_file(const char* path, const char* bytes, uint32_t count) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    const int written = write_file(file, bytes, count);
    return CloseHandle(file) && written;
}

int move_file(const char* from, const char* to) { return MoveFileExA(from, to, 0); }

uint32_t get_environment_variable(const char* name, char* buffer, uint32_t capacity) {
    return GetEnvironmentVariableA(name, buffer, capacity);
}

// A null value removes the variable.
int set_environment_variable(const char* name, const char* value) {
    return SetEnvironmentVariableA(name, value);
}

}  // namespace platform
