// Stand-in runtime folders for the tests of the packer's runtime checks:
// laid out as a real runtime (a release file, bin/javaw.exe and
// bin/java.exe), with executables whose first bytes are those of a PE, ELF
// or Mach-O program, which is all the checks read.
#pragma once

#include <filesystem>
#include <string>

#include "packer/base/le_bytes.h"
#include "packer/base/test_support.h"

namespace packer::testing {

constexpr std::uint16_t kMachineX86 = 0x14c;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kMachineArm64 = 0xaa64;

// A DOS header and stub, then the PE signature and a file header for `machine`.
inline Bytes pe_program(std::uint16_t machine) {
    Bytes bytes(0x80 + 24, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3c] = 0x80;
    bytes[0x80] = 'P';
    bytes[0x81] = 'E';
    bytes[0x84] = static_cast<std::uint8_t>(machine);
    bytes[0x85] = static_cast<std::uint8_t>(machine >> 8);
    return bytes;
}

// The identification of a 64-bit little-endian ELF executable for x86-64.
inline Bytes elf_program() {
    Bytes bytes{0x7f, 'E', 'L', 'F', 2, 1, 1, 0};
    bytes.resize(64, 0);
    bytes[16] = 2;     // ET_EXEC
    bytes[18] = 0x3e;  // EM_X86_64
    return bytes;
}

// The header of a 64-bit Mach-O executable for arm64, as it lies in the file.
inline Bytes macho_program() {
    Bytes bytes{0xcf, 0xfa, 0xed, 0xfe, 0x0c, 0x00, 0x00, 0x01};
    bytes.resize(32, 0);
    bytes[12] = 2;  // MH_EXECUTE
    return bytes;
}

// A release file as a runtime's build writes it.
inline std::string release_of(const std::string& os, const std::string& arch) {
    return "IMPLEMENTOR=\"Stand-in\"\nJAVA_VERSION=\"17.0.15\"\nOS_NAME=\"" + os +
           "\"\nOS_ARCH=\"" + arch + "\"\n";
}

// A runtime in `home`: `release` as its release file (none when empty) and
// `program` as both bin/javaw.exe and bin/java.exe.
inline void write_runtime(const std::filesystem::path& home, const std::string& release,
                          const Bytes& program) {
    std::filesystem::create_directories(home / "bin");
    if (!release.empty()) write_text(home / "release", release);
    write_file(home / "bin" / "javaw.exe", program);
    write_file(home / "bin" / "java.exe", program);
}

// A 32-bit Windows runtime's layout.
inline void write_windows_runtime(const std::filesystem::path& home) {
    write_runtime(home, release_of("Windows", "x86"), pe_program(kMachineX86));
}

}  // namespace packer::testing
