// Shared by the Windows programs of the test rig: JSON text written byte for
// byte, the environment variables (or the settings file) that steer them,
// appending a line to a record file.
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

// The full path of this program's own file.
inline std::string module_path() {
    char path[MAX_PATH * 4];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    return std::string(path, length);
}

// A setting from "<this program's own path>.env", NAME=VALUE lines: how a
// test steers a program it cannot give an environment, one the service
// manager starts with an environment of the system's own.
inline bool file_setting(const char* name, std::string* value) {
    HANDLE file = CreateFileA((module_path() + ".env").c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    CloseHandle(file);
    const std::string key = std::string(name) + "=";
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.compare(0, key.size(), key) == 0) {
            *value = line.substr(key.size());
            return true;
        }
        at = end + 1;
    }
    return false;
}

// The value of an environment variable, else of the program's settings
// file; `found` tells a missing one from an empty one.
inline std::string environment(const char* name, bool* found = nullptr) {
    char small[1024];
    DWORD length = GetEnvironmentVariableA(name, small, sizeof small);
    const bool in_environment = length != 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    if (!in_environment) {
        std::string value;
        const bool in_file = file_setting(name, &value);
        if (found != nullptr) *found = in_file;
        return value;
    }
    if (found != nullptr) *found = true;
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
