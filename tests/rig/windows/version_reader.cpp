// Reads a file's version information as Windows programs do, through
// GetFileVersionInfoW and VerQueryValueW, and writes what it found as one
// JSON line (texts in UTF-8, each byte from 0x80 up as \u00XX, as the rig's
// records are):
//
//   version_reader.exe FILE OUTPUT
//
// {"found", "file_version", "product_version", "translations": ["040904b0"],
// "strings": {name: value}} for the strings of the first translation; exit
// status 0 when the file has version information, 1 when it has none.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/rig/windows/record.h"

namespace {

// VerQueryValueW only answers for a name it is asked about, so a string stored under another name
// is not reported. The order here is the order in the JSON.
const wchar_t* const kNames[] = {L"CompanyName",  L"FileDescription", L"FileVersion",
                                 L"InternalName", L"LegalCopyright",  L"OriginalFilename",
                                 L"ProductName",  L"ProductVersion"};

std::string utf8(const wchar_t* text, int length) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    if (length < 0 && !out.empty()) out.pop_back();  // the NUL
    return out;
}

std::string numbers(DWORD high, DWORD low) {
    return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
           std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
}

}  // namespace

int main() {
    int argc = 0;
    // The arguments are taken from the wide command line, so that a path with characters outside
    // the ANSI code page arrives whole. The count includes the program's own name, hence 3.
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 3) {
        fprintf(stderr, "usage: version_reader FILE OUTPUT\n");
        return 2;
    }
    std::string line = "{\"found\":";
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(argv[1], &ignored);
    std::string data(size, '\0');
    // A size of 0 ends the test before the second call. Either failure still leads to a written
    // record, holding only "found": false.
    if (size == 0 || !GetFileVersionInfoW(argv[1], 0, size, data.data())) {
        line += "false}";
    } else {
        line += "true";
        // VerQueryValueW hands out pointers into data, for this block and the ones below, so data
        // must stay alive and unchanged until the line is complete.
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        if (VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) &&
            length >= sizeof *fixed) {
            line += ",\"signature\":" + std::to_string(fixed->dwSignature);
            line += ",\"file_version\":\"" +
                    numbers(fixed->dwFileVersionMS, fixed->dwFileVersionLS) + "\"";
            line += ",\"product_version\":\"" +
                    numbers(fixed->dwProductVersionMS, fixed->dwProductVersionLS) + "\"";
        }
        DWORD* translations = nullptr;
        line += ",\"translations\":[";
        wchar_t table[16] = L"";
        if (VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                           reinterpret_cast<void**>(&translations), &length)) {
            // The length is in bytes and an entry takes 4: language in the low word, code page in
            // the high one. 0x04B00409 becomes "040904b0", the form in which the string tables are
            // named.
            for (UINT i = 0; i < length / 4; ++i) {
                wchar_t text[16];
                swprintf(text, 16, L"%04x%04x", LOWORD(translations[i]), HIWORD(translations[i]));
                if (i == 0) wcscpy(table, text);
                line += std::string(i ? "," : "") + "\"" + utf8(text, -1) + "\"";
            }
        }
        line += "],\"strings\":{";
        bool first = true;
        for (const wchar_t* name : kNames) {
            std::wstring path = std::wstring(L"\\StringFileInfo\\") + table + L"\\" + name;
            wchar_t* value = nullptr;
            // A string the file lacks is left out rather than written empty. As that can happen to
            // the first name too, the comma depends on first and not on the position.
            if (!VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value),
                                &length) ||
                value == nullptr)
                continue;
            line += std::string(first ? "" : ",") + record::quote(utf8(name, -1)) + ":" +
                    record::quote(utf8(value, -1));
            first = false;
        }
        line += "}}";
    }
    HANDLE file = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 3;
    line += "\n";
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
    // A line that starts with false holds nothing more, so this search cannot hit a string's text
    // by mistake.
    return line.find("\"found\":true") != std::string::npos ? 0 : 1;
}
