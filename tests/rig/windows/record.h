// Shared by the Windows programs of the test rig: JSON text written byte for
// byte, the environment variables that steer them, appending a line to a
// record file.
//
// Texts in the records are the programs' ANSI bytes. JSON wants UTF-8, so
// every byte from 0x80 up is written as the escape \u00XX; the rig maps each
// such code point back to its byte, which keeps every record exact.
#pragma once

#include <windows.h>

#include <string>

namespace record {

// The JSON string literal for `bytes`, quotes included.
inline std::string quote(const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The value of an environment variable; `found` tells a missing one from an
// empty one.
inline std::string environment(const char* name, bool* found = nullptr) {
    char small[1024];
    DWORD length = GetEnvironmentVariableA(name, small, sizeof small);
    if (found != nullptr) *found = length != 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    if (length < sizeof small) return std::string(small, length);
    std::string value(length, '\0');
    length = GetEnvironmentVariableA(name, value.data(), length);
    value.resize(length);
    return value;
}

// A decimal or 0x-prefixed number from an environment variable, or
// `fallback` when it is unset.
inline unsigned long number(const char* name, unsigned long fallback) {
    bool found = false;
    std::string text = environment(name, &found);
    if (!found || text.empty()) return fallback;
    return strtoul(text.c_str(), nullptr, 0);
}

// The full path of this program's own file.
inline std::string module_path() {
    char path[MAX_PATH * 4];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    return std::string(path, length);
}

// The current folder.
inline std::string current_folder() {
    char folder[MAX_PATH * 4];
    DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
    return std::string(folder, length < sizeof folder ? length : 0);
}

// Appends one line to `path` in one write, so that lines of processes that
// write at the same time never mix. Retries briefly while another process
// holds the file.
inline bool append_line(const std::string& path, const std::string& line) {
    std::string text = line + "\n";
    for (int attempt = 0; attempt < 200; ++attempt) {
        HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            BOOL ok =
                WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
            CloseHandle(file);
            return ok && written == text.size();
        }
        Sleep(10);
    }
    return false;
}

}  // namespace record
