// A javaw.exe that hands the launch to the host's own Java runtime, so that
// a packed application started by the real launcher under Wine really runs.
//
// It takes its command line apart as the runtime would (options, -jar, the
// archive, the application's arguments), turns the archive's path into the
// host's form with kernel32's wine_get_unix_file_name, runs the host's java
// through ntdll's __wine_unix_spawnvp, waits for it and ends with its exit
// status. Host processes inherit this process's standard output, so the
// application prints where the launcher's output goes.
//
// Wine maps C:\ through the prefix's dosdevices/c: link, and java would
// read the colon in that path as a class path separator; so a small host
// shell resolves the archive's path to its real form before java starts.
//
//   BRIDGE_JAVA    the host's java (default: "java", looked up on the PATH)
//   BRIDGE_RECORD  when set, a file to which one JSON line is appended once
//                  java has ended: {"argv": [...], "status": N}
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <string>
#include <vector>

#include "tests/rig/windows/record.h"

namespace {

using UnixFileName = char*(__cdecl*)(const wchar_t* dos_path);
using UnixSpawn = LONG(__cdecl*)(char* const* argv, int wait);

std::string utf8(const wchar_t* text) {
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(length > 0 ? length - 1 : 0, '\0');
    if (length > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
    return out;
}

// The host path of a Windows path, or the path unchanged when Wine cannot
// map it.
std::string host_path(UnixFileName unix_file_name, const wchar_t* path) {
    char* mapped = unix_file_name != nullptr ? unix_file_name(path) : nullptr;
    if (mapped == nullptr) return utf8(path);
    std::string out = mapped;
    HeapFree(GetProcessHeap(), 0, mapped);
    return out;
}

// JSON with the UTF-8 text as it is (the record helper escapes bytes, which
// would spoil UTF-8; the host's texts are UTF-8 already).
std::string quote_utf8(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Run by /bin/sh with the host's java, the index of the archive among the
// arguments (0: none) and the arguments: replaces the archive's path by its
// real path and runs java.
const char kResolveArchive[] =
    "java=$1 index=$2; shift 2; count=$# i=0\n"
    "for arg do\n"
    "  i=$((i + 1))\n"
    "  if [ \"$i\" = \"$index\" ]; then arg=$(realpath -- \"$arg\") || exit 127; fi\n"
    "  set -- \"$@\" \"$arg\"\n"
    "done\n"
    "shift \"$count\"\n"
    "exec \"$java\" \"$@\"\n";

}  // namespace

int main() {
    HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    auto unix_file_name = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void*>(GetProcAddress(kernel32, "wine_get_unix_file_name")));
    auto spawn = reinterpret_cast<UnixSpawn>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "__wine_unix_spawnvp")));
    if (spawn == nullptr) return 120;  // not under Wine

    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (args == nullptr) return 121;

    bool custom = false;
    std::string java = record::environment("BRIDGE_JAVA", &custom);
    if (!custom || java.empty()) java = "java";
    std::vector<std::string> host = {java};
    int archive_index = 0;
    for (int i = 1; i < count; ++i) {
        // Only the runtime's own -jar names the archive; the same word among
        // the application's arguments stays as it is.
        bool archive = archive_index == 0 && i > 1 && wcscmp(args[i - 1], L"-jar") == 0;
        if (archive) archive_index = i;
        host.push_back(archive ? host_path(unix_file_name, args[i]) : utf8(args[i]));
    }
    LocalFree(args);

    std::vector<std::string> shell = {"/bin/sh",     "-c", kResolveArchive,
                                      "java_bridge", java, std::to_string(archive_index)};
    shell.insert(shell.end(), host.begin() + 1, host.end());
    std::vector<char*> argv;
    for (std::string& arg : shell) argv.push_back(arg.data());
    argv.push_back(nullptr);
    LONG status = spawn(argv.data(), 1);

    std::string record_path = record::environment("BRIDGE_RECORD", &custom);
    if (custom && !record_path.empty()) {
        std::string line = "{\"argv\":[";
        for (size_t i = 0; i < host.size(); ++i) line += (i ? "," : "") + quote_utf8(host[i]);
        line += "],\"status\":" + std::to_string(status) + "}";
        record::append_line(record_path, line);
    }
    return static_cast<int>(status);
}
