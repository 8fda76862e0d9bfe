/*
 * Decides whether a folder can serve as a Windows Java runtime of a wanted width, and reads from a
 * launcher's resources where that folder lies and which width is asked for. The check goes from
 * the outside in: the files must be there, then the release text must name the system and machine,
 * then the first bytes of the executables must agree with the width the release gave. The first
 * rule broken ends it with one line of text. Nothing is kept between calls.
 */
#include "packer/inspect/runtime_folder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "config/config_ids.h"
#include "packer/base/file_io.h"
#include "packer/base/le_bytes.h"
#include "packer/base/windows1252.h"
#include "packer/resources/manifest.h"

namespace packer {
namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kMachineX86 = 0x14c;
constexpr std::uint16_t kMachineAmd64 = 0x8664;

std::string hex(std::uint32_t value) {
    // "0x", up to eight digits and the ending zero make 11 characters at most, so 12 are enough
    // for every 32-bit value.
    char text[12];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

std::string entry_text(const ResourceTree& tree, std::uint16_t id) {
    const Bytes* data = tree.find(rt::kRcData, id);
    // The text ends at the first zero byte, or at the end of the data when it holds none. An entry
    // that is not there reads the same as an empty one, and the callers count on that.
    return data ? std::string(data->begin(), std::find(data->begin(), data->end(), 0)) : "";
}

// The value of `key` in a release file's KEY="value" lines.
std::optional<std::string> release_value(const std::string& release, const std::string& key) {
    std::size_t at = 0;
    while (at < release.size()) {
        std::size_t end = release.find('\n', at);
        if (end == std::string::npos) end = release.size();
        std::string line = release.substr(at, end - at);
        // Without this a CR LF file would leave the CR after the closing quote, and the quotes
        // below would not be taken off.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // With position 0, rfind looks at the line's start alone. The "=" is part of the match, so
        // a longer key that begins with the same letters is not taken for this one.
        if (line.rfind(key + "=", 0) == 0) {
            std::string value = line.substr(key.size() + 1);
            // Quotes are optional. The size test keeps a value that is a single quote from
            // counting as both its opening and its closing one.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            // The first line with the key decides; later ones are not looked at.
            return value;
        }
        at = end + 1;
    }
    return std::nullopt;
}

// 32 or 64 for the names runtimes give their x86 and x64 builds, else 0.
int width_of_arch(const std::string& arch) {
    if (arch == "x86" || arch == "i586" || arch == "i386" || arch == "i686") return 32;
    if (arch == "amd64" || arch == "x86_64") return 64;
    return 0;
}

// What the first bytes of a runtime executable show it is, when it is not
// a PE file for `width`; "" when it is.
std::string executable_problem(const fs::path& exe, int width) {
    std::ifstream in(exe, std::ios::binary);
    Bytes head(0x400);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    // A file shorter than 0x400 bytes makes the read fail, yet gcount tells how much came. A file
    // that cannot be opened leaves head empty and ends as "is no PE file".
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    if (head.size() >= 4 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F')
        return "is an ELF program (linux), not a windows one";
    if (head.size() >= 4) {
        const std::uint32_t magic = read_u32(head, 0);
        // The four Mach-O numbers are the 32-bit and 64-bit magic in both byte orders; 0xbebafeca
        // is the universal binary's CA FE BA BE read as little-endian.
        if (magic == 0xfeedface || magic == 0xfeedfacf || magic == 0xcefaedfe ||
            magic == 0xcffaedfe || magic == 0xbebafeca)
            return "is a Mach-O program (macos), not a windows one";
    }
    // The offset of the PE header takes the four bytes from 0x3c on, so 0x40 bytes are the least.
    // This also keeps head.size() - 6 below from wrapping.
    if (head.size() < 0x40 || head[0] != 'M' || head[1] != 'Z') return "is no PE file";
    const std::uint32_t pe = read_u32(head, 0x3c);
    // Six bytes are needed at pe: the four of the signature and two of the machine. Adding to pe
    // instead could overflow, since it is any 32-bit number the file holds.
    if (pe > head.size() - 6 || head[pe] != 'P' || head[pe + 1] != 'E' || head[pe + 2] != 0 ||
        head[pe + 3] != 0)
        return "is no PE file";
    const std::uint16_t machine = read_u16(head, pe + 4);
    const std::uint16_t wanted = width == 64 ? kMachineAmd64 : kMachineX86;
    if (machine == wanted) return "";
    return "is a PE file for machine " + hex(machine) + ", not " + hex(wanted) + " as a " +
           std::to_string(width) + "-bit runtime's";
}

}  // namespace

std::optional<std::string> runtime_folder_problem(const fs::path& folder, int bits) {
    const std::string name = display_name(folder) + ": ";
    // Passing an error code keeps these calls from throwing; a path that cannot be looked at
    // counts as a missing file.
    std::error_code code;
    if (!fs::is_regular_file(folder / "bin" / "javaw.exe", code))
        return name + "is no Java runtime (no bin/javaw.exe)";
    if (!fs::is_regular_file(folder / "release", code))
        return name + "has no release file, which names a runtime's system and machine";
    std::ifstream in(folder / "release", std::ios::binary);
    const std::string release((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    const std::optional<std::string> os = release_value(release, "OS_NAME");
    if (!os) return name + "its release names no OS_NAME";
    if (*os != "Windows")
        return name + "its release says OS_NAME=\"" + *os + "\": a runtime for another system";
    const std::optional<std::string> arch = release_value(release, "OS_ARCH");
    if (!arch) return name + "its release names no OS_ARCH";
    // From here on the release's width is what the executables are held to, even when bits is 0
    // and asks for none.
    const int width = width_of_arch(*arch);
    if (width == 0)
        return name + "its release says OS_ARCH=\"" + *arch +
               "\": neither a 32-bit (x86) nor a 64-bit (amd64) runtime";
    if (bits != 0 && width != bits)
        return name + "its release says OS_ARCH=\"" + *arch + "\": a " + std::to_string(width) +
               "-bit runtime, but runtime_bits is " + std::to_string(bits);
    for (const char* exe : {"javaw.exe", "java.exe"}) {
        const fs::path path = folder / "bin" / exe;
        // javaw.exe was found above, so this passes over a missing java.exe, which a runtime may
        // lack.
        if (!fs::is_regular_file(path, code)) continue;
        if (std::string problem = executable_problem(path, width); !problem.empty())
            return name + "bin/" + exe + " " + problem;
    }
    return std::nullopt;
}

std::optional<fs::path> bundled_runtime_folder(const ResourceTree& tree, const fs::path& file) {
    std::string folder =
        decode_from_code_page(entry_text(tree, CFG_RUNTIME_DIR), text_code_page(tree));
    // A colon anywhere refuses both C:\Java and the drive-relative d:jre; a leading slash of
    // either kind refuses the root and shares.
    if (folder.empty() || folder.front() == '\\' || folder.front() == '/' ||
        folder.find(':') != std::string::npos)
        return std::nullopt;
    // Outside Windows a backslash is an ordinary character of a file name, so runtime\win32 would
    // be one name there.
    std::replace(folder.begin(), folder.end(), '\\', '/');
    return file.parent_path() / path_from_utf8(folder);
}

int runtime_bits_entry(const ResourceTree& tree) {
    const std::string bits = entry_text(tree, CFG_RUNTIME_BITS);
    return bits == "32" ? 32 : bits == "64" ? 64 : 0;
}

}  // namespace packer
