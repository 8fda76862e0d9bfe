// The platform contract (platform/contract/platform_cases.h) against the
// Win32 layer: lays out the contract's world below ROOT and below
// HKEY_LOCAL_MACHINE, runs every case through platform/win32 and prints one
// line per case:
//   ok <name>
//   FAIL <name>: got <outcome>, expected <outcome>
// then removes the keys again. Status 0 when every case held, 1 when one
// did not, 2 when the world could not be laid out.
//
//   platform_contract.exe ROOT
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <string>

#include "platform/contract/platform_cases.h"
#include "platform/contract/run_case.h"

namespace {

// CREATE_NEW makes this fail when the path already exists, so a leftover file is never taken for a
// fresh one. The content ends at its first NUL, and empty content gives an empty file. The
// read-only attribute is set last, once the bytes are written and the handle is closed.
bool write_file(const std::string& path, const char* content, bool read_only) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(strlen(content));
    const bool ok = WriteFile(file, content, size, &written, nullptr) && written == size;
    CloseHandle(file);
    return ok && (!read_only || SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
}

// Stops at the first failure and leaves the keys made so far; main then calls remove_keys. Missing
// parent keys, kKeyRoot included, are created along the way.
bool write_keys() {
    for (const char* subkey : contract::kWorldSubkeys) {
        const std::string path = std::string(contract::kKeyRoot) + "\\" + subkey;
        HKEY key;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr) != ERROR_SUCCESS) {
            return false;
        }
        LONG set = ERROR_SUCCESS;
        if (strcmp(subkey, contract::kValueKey) == 0) {
            // The size of a REG_SZ value counts the terminating NUL, hence the + 1: a text of 3
            // characters is stored as 4 bytes.
            set = RegSetValueExA(key, contract::kValueName, 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(contract::kValueText),
                                 static_cast<DWORD>(strlen(contract::kValueText) + 1));
        }
        RegCloseKey(key);
        if (set != ERROR_SUCCESS) return false;
    }
    return true;
}

// RegDeleteKeyA refuses a key that still has subkeys, so the root goes last. Results are ignored
// because keys may be absent, as on a first run.
void remove_keys() {
    for (const char* subkey : contract::kWorldSubkeys) {
        RegDeleteKeyA(HKEY_LOCAL_MACHINE,
                      (std::string(contract::kKeyRoot) + "\\" + subkey).c_str());
    }
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, contract::kKeyRoot);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: platform_contract ROOT\n");
        return 2;
    }
    const std::string root = argv[1];
    // RegCreateKeyExA opens an existing key without complaint, so values left by an interrupted
    // run would otherwise survive into this one.
    remove_keys();
    // CreateDirectoryA fails on an existing folder and creates one level only: ROOT must be new,
    // its parent must exist, and kWorldFolders must name a parent before its children.
    bool laid_out = CreateDirectoryA(root.c_str(), nullptr) && write_keys();
    for (const char* folder : contract::kWorldFolders) {
        laid_out = laid_out && CreateDirectoryA((root + "\\" + folder).c_str(), nullptr);
    }
    for (const contract::WorldFile& file : contract::kWorldFiles) {
        laid_out = laid_out && write_file(root + "\\" + file.path, file.content, file.read_only);
    }
    // Held open until every case has run.
    platform::FileHandle guard =
        platform::open_file_guard((root + "\\" + contract::kGuardedFile).c_str());
    if (!laid_out || guard == nullptr) {
        fprintf(stderr, "platform_contract: cannot lay out the world below %s (error %lu)\n",
                root.c_str(), GetLastError());
        remove_keys();
        return 2;
    }

    int status = 0;
    for (const contract::Case& c : contract::kCases) {
        const std::string got = contract::run_case(c, root);
        const std::string want = contract::expected(c);
        if (got == want) {
            printf("ok %s\n", c.name);
        } else {
            printf("FAIL %s: got %s, expected %s\n", c.name, got.c_str(), want.c_str());
            status = 1;
        }
    }
    fflush(stdout);
    platform::close_handle(guard);
    // Only the keys go; the tree below ROOT stays, so another run needs a new ROOT or this one
    // deleted.
    remove_keys();
    return status;
}
