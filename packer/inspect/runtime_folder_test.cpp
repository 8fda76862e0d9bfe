// A bundled runtime folder is taken only as a Windows runtime of the width
// asked for; any other gives one line naming the folder.
#include "packer/inspect/runtime_folder.h"

#include <gtest/gtest.h>

#include "config/config_ids.h"
#include "packer/base/runtime_test_support.h"

namespace packer {
namespace {

using namespace packer::testing;

// One folder to build and the answer expected for it. The test itself puts the folder's name and
// ": " before problem, so the rows hold the words after them.
struct FolderCase {
    const char* what;
    std::string release;  // empty: none
    Bytes javaw;          // empty: none
    Bytes java;           // empty: none
    int bits;
    const char* problem;  // after "jre: "; null: none
};

class RuntimeFolder : public ScratchTest {};

// Builds one folder per row and compares the whole line, so a reworded message in
// runtime_folder_problem has to be changed here too.
TEST_F(RuntimeFolder, OnlyAWindowsRuntimeOfTheWidthAskedForPasses) {
    // These machine constants come in through the included headers; runtime_folder.cpp has its own
    // of the same names in an unnamed namespace, which this file cannot see.
    const Bytes x86 = pe_program(kMachineX86);
    const Bytes x64 = pe_program(kMachineAmd64);
    const std::string win32 = release_of("Windows", "x86");
    const std::string win64 = release_of("Windows", "amd64");
    // Where a row breaks several rules, its text shows which one is checked first. The linux and
    // macos runtimes have foreign executables too, but the answer is about OS_NAME, as the release
    // is read before them. The 64-bit runtime with 32 asked is consistent in itself and fails on
    // bits alone, while a javaw.exe of the other width fails with bits 0, against its own release.
    // "MZ too short" has the right first letters but fewer than 0x40 bytes.
    const FolderCase cases[] = {
        {"a 32-bit runtime, either width asked", win32, x86, x86, 0, nullptr},
        {"a 32-bit runtime, 32 asked", win32, x86, x86, 32, nullptr},
        {"i586, as older runtimes name it", release_of("Windows", "i586"), x86, x86, 32, nullptr},
        {"i386", release_of("Windows", "i386"), x86, {}, 0, nullptr},
        {"a 64-bit runtime, 64 asked", win64, x64, x64, 64, nullptr},
        {"x86_64, as newer runtimes name it", release_of("Windows", "x86_64"), x64, x64, 0,
         nullptr},
        {"a release with CR LF lines", "OS_NAME=\"Windows\"\r\nOS_ARCH=\"x86\"\r\n", x86, x86, 0,
         nullptr},
        {"no java.exe is no fault", win32, x86, {}, 0, nullptr},
        {"no javaw.exe", win32, {}, x86, 0, "is no Java runtime (no bin/javaw.exe)"},
        {"no release", "", x86, x86, 0,
         "has no release file, which names a runtime's system and machine"},
        {"a linux runtime", release_of("Linux", "amd64"), elf_program(), elf_program(), 0,
         "its release says OS_NAME=\"Linux\": a runtime for another system"},
        {"a macos runtime", release_of("Darwin", "aarch64"), macho_program(), macho_program(), 0,
         "its release says OS_NAME=\"Darwin\": a runtime for another system"},
        {"a release without OS_NAME", "OS_ARCH=\"x86\"\n", x86, x86, 0,
         "its release names no OS_NAME"},
        {"a release without OS_ARCH", "OS_NAME=\"Windows\"\n", x86, x86, 0,
         "its release names no OS_ARCH"},
        {"an arm64 windows runtime", release_of("Windows", "aarch64"), pe_program(kMachineArm64),
         pe_program(kMachineArm64), 0,
         "its release says OS_ARCH=\"aarch64\": neither a 32-bit (x86) nor a 64-bit (amd64) "
         "runtime"},
        {"a 64-bit runtime, 32 asked", win64, x64, x64, 32,
         "its release says OS_ARCH=\"amd64\": a 64-bit runtime, but runtime_bits is 32"},
        {"a 32-bit runtime, 64 asked", win32, x86, x86, 64,
         "its release says OS_ARCH=\"x86\": a 32-bit runtime, but runtime_bits is 64"},
        {"windows in release, a linux javaw.exe", win64, elf_program(), x64, 0,
         "bin/javaw.exe is an ELF program (linux), not a windows one"},
        {"windows in release, a macos java.exe", win64, x64, macho_program(), 0,
         "bin/java.exe is a Mach-O program (macos), not a windows one"},
        {"a javaw.exe of the other width", win32, x64, x86, 0,
         "bin/javaw.exe is a PE file for machine 0x8664, not 0x14c as a 32-bit runtime's"},
        {"a java.exe of the other width", win64, x64, x86, 64,
         "bin/java.exe is a PE file for machine 0x14c, not 0x8664 as a 64-bit runtime's"},
        {"a javaw.exe that is no program", win32, bytes_of("MZ too short"), x86, 0,
         "bin/javaw.exe is no PE file"},
        {"a DOS program without a PE header", win32, Bytes(0x100, 0), x86, 0,
         "bin/javaw.exe is no PE file"},
    };
    for (const FolderCase& c : cases) {
        // Names the row in a failure's output, as all rows run in one test.
        SCOPED_TRACE(c.what);
        const std::filesystem::path home = path("jre");
        // The rows share one folder name. Files left by the row before would otherwise stand in
        // for the ones a row leaves out, and "no javaw.exe" would find one.
        std::filesystem::remove_all(home);
        // bin is made even when no executable goes into it, so it is the missing file that is
        // tested.
        std::filesystem::create_directories(home / "bin");
        if (!c.release.empty()) write_text(home / "release", c.release);
        if (!c.javaw.empty()) write_file(home / "bin" / "javaw.exe", c.javaw);
        if (!c.java.empty()) write_file(home / "bin" / "java.exe", c.java);
        const std::optional<std::string> problem = runtime_folder_problem(home, c.bits);
        // A null problem means the folder must pass, which is nullopt and not an empty string.
        if (c.problem)
            EXPECT_EQ(problem, home.string() + ": " + c.problem);
        else
            EXPECT_EQ(problem, std::nullopt);
    }
}

// Paths are only put together here: neither /apps nor demo.exe has to exist.
TEST(BundledRuntimeFolder, IsTheRelativeRuntimeDirBesideTheFile) {
    // Backslashes come out as slashes, and ".." is kept as a step of the path, not resolved. Of
    // the refused rows, d:jre has no leading slash and is caught by its colon; the share is caught
    // by its first backslash.
    const struct {
        const char* stored;
        const char* folder;  // null: none to check
    } cases[] = {
        {"jre", "/apps/jre"},
        {"runtime\\win32", "/apps/runtime/win32"},
        {"..\\shared\\jre", "/apps/../shared/jre"},
        {"", nullptr},
        {"C:\\Java\\jre", nullptr},
        {"d:jre", nullptr},
        {"\\Java\\jre", nullptr},
        {"\\\\server\\share\\jre", nullptr},
    };
    for (const auto& c : cases) {
        ResourceTree tree;
        // For the empty row no entry is set at all, so it tests a tree without runtime_dir.
        if (*c.stored) {
            // The ending zero is added by hand because a std::string made from a C string leaves
            // it out; the reader cuts the text there.
            const std::string text = std::string(c.stored) + '\0';
            tree.set(rt::kRcData, CFG_RUNTIME_DIR, Bytes(text.begin(), text.end()));
        }
        const std::optional<std::filesystem::path> folder =
            bundled_runtime_folder(tree, "/apps/demo.exe");
        if (c.folder)
            EXPECT_EQ(folder, std::filesystem::path(c.folder)) << c.stored;
        else
            EXPECT_EQ(folder, std::nullopt) << c.stored;
    }
}

// 48 stands for a number that is no width: it gives 0 just as a missing entry does, with no error.
TEST(RuntimeBitsEntry, IsTheStoredWidthOrNone) {
    for (const auto& [stored, bits] :
         {std::pair<const char*, int>{"32", 32}, {"64", 64}, {"", 0}, {"48", 0}}) {
        ResourceTree tree;
        // As above, the empty row leaves the tree without the entry.
        if (*stored) {
            const std::string text = std::string(stored) + '\0';
            tree.set(rt::kRcData, CFG_RUNTIME_BITS, Bytes(text.begin(), text.end()));
        }
        EXPECT_EQ(runtime_bits_entry(tree), bits) << stored;
    }
}

}  // namespace
}  // namespace packer
