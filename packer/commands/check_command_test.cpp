// `check` names each broken rule of a launcher file: headers, resource
// layout, archive and the image's own safety.
#include "packer/commands/check_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "packer/base/runtime_test_support.h"
#include "packer/base/test_support.h"
#include "packer/commands/wrap_command.h"
#include "packer/image/launcher_image.h"

namespace packer {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace packer::testing;

// Image and jar stay apart so that a case can damage either one; the tests join them, image first,
// just before writing the file.
struct Packed {
    Bytes image;  // headers and sections, the jar not yet behind them
    Bytes jar;
};

// Builds a launcher in memory from the built-in image of the chosen flavour, without running the
// wrap command. The built-in bytes are copied, so damage to one result does not reach the next.
Packed packed_launcher(bool console = false) {
    const ByteView built_in = built_in_flavour(console).image;
    Result<PeImage> image = PeImage::parse(Bytes(built_in.begin(), built_in.end()), "launcher");
    EXPECT_TRUE(image.ok());
    ResourceTree tree;
    tree.set(rt::kRcData, 111, Bytes{'T', 0});
    EXPECT_TRUE(install_resources(*image, tree).ok());
    return {image->bytes(), make_jar()};
}

// The four bytes at 0x3c of a Windows program hold the offset of its PE header.
std::uint32_t pe_header(const Bytes& b) { return read_u32(b, 0x3c); }
// The PE header is a 4-byte signature and a 20-byte file header, so the optional header starts 24
// bytes on.
std::uint32_t optional_header(const Bytes& b) { return pe_header(b) + 24; }
// Gives the file offset of the named section's header. The table follows the optional header,
// whose size is at byte 20 of the PE header; byte 6 holds the number of sections, and each header
// takes 40 bytes. A missing name fails the test and gives 0, which is no section header.
std::uint32_t section_header(const Bytes& b, const char* name) {
    const std::uint32_t table = optional_header(b) + read_u16(b, pe_header(b) + 20);
    // A name of eight letters has no null after it, and the string then runs on into the next
    // field; substr cuts it back to the name.
    for (std::uint32_t i = 0; i < read_u16(b, pe_header(b) + 6); ++i)
        if (std::string(reinterpret_cast<const char*>(&b[table + 40 * i])).substr(0, 8) == name)
            return table + 40 * i;
    ADD_FAILURE() << "no section " << name;
    return 0;
}

// `damage` is a plain function pointer, so its lambdas cannot capture anything. `problem` is the
// text that follows the file's name and a colon, and may be only the start of the sentence.
struct Broken {
    const char* what;
    void (*damage)(Packed&);
    const char* problem;
};

class Check : public ScratchTest {};

TEST_F(Check, APackedFileOfEitherFlavourHoldsEveryRule) {
    for (const bool console : {false, true}) {
        SCOPED_TRACE(console ? "console" : "gui");
        Packed packed = packed_launcher(console);
        Bytes file = packed.image;
        file.insert(file.end(), packed.jar.begin(), packed.jar.end());
        write_file(path("good.exe"), file);
        Result<std::vector<std::string>> problems = check_command(path("good.exe"));
        ASSERT_TRUE(problems.ok());
        EXPECT_THAT(*problems, IsEmpty());
    }
}

TEST_F(Check, NamesEachBrokenRule) {
    // The numbers added to optional_header are offsets in the 32-bit (PE32) layout. Its data
    // directories begin at 96 with 8 bytes each, so 96 + 8 * 4 + 4 is the size field of entry 4,
    // the certificate table. The address before it stays 0, hence "16 bytes at 0".
    const Broken cases[] = {
        {"checksum", [](Packed& p) { write_u32(p.image, optional_header(p.image) + 64, 0x1234); },
         "the image checksum is 0x1234, neither 0 nor 0x"},
        {"certificates",
         [](Packed& p) { write_u32(p.image, optional_header(p.image) + 96 + 8 * 4 + 4, 16); },
         "the certificate table (16 bytes at 0) is not the file's last bytes"},
        {"subsystem", [](Packed& p) { write_u16(p.image, optional_header(p.image) + 68, 9); },
         "the image is neither a windows gui nor a console program (subsystem 9)"},
        // A flavour is told by its subsystem and by the runtime it starts.
        {"gui made console",
         [](Packed& p) { write_u16(p.image, optional_header(p.image) + 68, 3); },
         "the image is a console program, but its launcher starts javaw.exe as the gui launcher "
         "does"},
        {"console made gui",
         [](Packed& p) {
             // The loop hands over a gui launcher, so the console one has to be put in its place
             // before its subsystem is set to 2, gui.
             p.image = packed_launcher(true).image;
             write_u16(p.image, optional_header(p.image) + 68, 2);
         },
         "the image is a gui program, but its launcher starts java.exe as the console launcher "
         "does"},
        {"size of image",
         [](Packed& p) {
             // Adding to the stored value makes it wrong whatever the size of the built-in image.
             write_u32(p.image, optional_header(p.image) + 56,
                       read_u32(p.image, optional_header(p.image) + 56) + 0x1000);
         },
         "SizeOfImage is"},
        {"initialized data",
         [](Packed& p) { write_u32(p.image, optional_header(p.image) + 8, 0x200); },
         "SizeOfInitializedData is 0x200, not"},
        {"aslr",
         [](Packed& p) {
             // Only this one bit is cleared; the nx flag in the same word stays, so the two rules
             // are tested apart.
             write_u16(p.image, optional_header(p.image) + 70,
                       read_u16(p.image, optional_header(p.image) + 70) & ~pe::kDllDynamicBase);
         },
         "the image does not ask for address-space randomisation (dynamic base)"},
        {"dep",
         [](Packed& p) {
             write_u16(p.image, optional_header(p.image) + 70,
                       read_u16(p.image, optional_header(p.image) + 70) & ~pe::kDllNxCompat);
         },
         "the image does not ask for data execution prevention (nx compatible)"},
        {"relocations",
         [](Packed& p) {
             write_u16(p.image, pe_header(p.image) + 22,
                       read_u16(p.image, pe_header(p.image) + 22) | pe::kFileRelocsStripped);
         },
         "the image has no relocations"},
        {"writable code",
         [](Packed& p) {
             // A section's flags are the last four bytes of its 40-byte header, at 36. Write is
             // added to them and the right to execute stays.
             const auto at = section_header(p.image, ".text") + 36;
             write_u32(p.image, at, read_u32(p.image, at) | pe::kScnWrite);
         },
         "section .text is both writable and executable"},
        {"import",
         [](Packed& p) {
             // The lower-case copy serves only the search, as an import may be spelled in either
             // case. It changes byte for byte, so a position in it is also one in the image.
             std::string text(p.image.begin(), p.image.end());
             std::transform(text.begin(), text.end(), text.begin(), [](char c) {
                 return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
             });
             const std::size_t at = text.find("kernel32.dll");
             // A fatal assertion only leaves the lambda, and may stand here because the lambda
             // returns void.
             ASSERT_NE(at, std::string::npos);
             // Eleven letters and a null fill exactly the 12 bytes of kernel32.dll, so nothing
             // behind the name moves or changes.
             std::copy_n("WININET.dll\0", 12, p.image.begin() + static_cast<std::ptrdiff_t>(at));
         },
         "the image imports from WININET.dll; only kernel32, user32, advapi32 and shell32 are "
         "allowed"},
        {"fill", [](Packed& p) { p.image[p.image.size() - 1] = 'Z'; },
         "the fill after the last data block is wrong at"},
        {"adjusted archive",
         [](Packed& p) {
             // A zip without a comment ends in a 22-byte record, with the offset of its directory
             // at byte 16. Adding the image's size makes it count from the start of the file: 500
             // behind an image of 60,000 bytes becomes 60,500.
             const std::size_t end = p.jar.size() - 22;
             write_u32(p.jar, end + 16,
                       read_u32(p.jar, end + 16) + static_cast<std::uint32_t>(p.image.size()));
         },
         "the appended archive: the archive's offsets count from byte 0, not from its first byte "
         "at"},
        {"no archive", [](Packed& p) { p.jar.clear(); }, "no archive follows the image"},
        {"no main class",
         [](Packed& p) {
             // The zip itself is sound and has a manifest, so only the missing Main-Class is left
             // to report.
             p.jar = make_zip({{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n"}});
         },
         "the appended archive: its manifest names no Main-Class"},
        {"no rsrc last",
         [](Packed& p) {
             // A section name fills eight bytes, padded with nulls. Only the name changes; the
             // section stays last and keeps its contents.
             std::copy_n(".data\0\0\0", 8, p.image.begin() + section_header(p.image, ".rsrc"));
         },
         "the last section is not .rsrc"},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.what);
        // A new launcher for each case, so that damages do not add up.
        Packed packed = packed_launcher();
        c.damage(packed);
        Bytes file = packed.image;
        file.insert(file.end(), packed.jar.begin(), packed.jar.end());
        write_file(path("broken.exe"), file);
        Result<std::vector<std::string>> problems = check_command(path("broken.exe"));
        ASSERT_TRUE(problems.ok()) << problems.message();
        // Contains lets a damage break further rules as well; the case asks only that its own
        // sentence is there, with the file's path in front.
        EXPECT_THAT(*problems, Contains(HasSubstr(path("broken.exe").string() + ": " + c.problem)));
    }
}

TEST_F(Check, AFileThatIsNoImageIsOneBrokenRuleAndAMissingFileBadInput) {
    write_text(path("text.exe"), "hello");
    Result<std::vector<std::string>> problems = check_command(path("text.exe"));
    ASSERT_TRUE(problems.ok());
    // The whole list is compared: a file that does not parse is not checked any further.
    EXPECT_EQ(*problems, std::vector<std::string>{path("text.exe").string() +
                                                  ": is not a windows program (no MZ header)"});
    EXPECT_THAT(check_command(path("missing.exe")).message(),
                HasSubstr("missing.exe: cannot open"));
}

// The runtime in the folder runtime_dir names beside the file is the one
// the launcher starts: check says when it is not a Windows runtime of the
// width runtime_bits asks for.
TEST_F(Check, NamesABundledRuntimeBesideTheFileThatIsNotAWindowsOneOfItsWidth) {
    struct Case {
        const char* what;
        std::string release;  // empty: none
        Bytes program;        // as bin/javaw.exe and bin/java.exe; empty: no bin
        const char* bits;     // runtime_bits; null: none
        const char* problem;  // after "jre: "; null: the check passes
    };
    const Case cases[] = {
        {"a 32-bit windows runtime", release_of("Windows", "x86"), pe_program(kMachineX86), nullptr,
         nullptr},
        {"a 64-bit windows runtime, 64 asked", release_of("Windows", "amd64"),
         pe_program(kMachineAmd64), "64", nullptr},
        {"no runtime beside the file yet", "", {}, nullptr, nullptr},
        {"a linux runtime", release_of("Linux", "amd64"), elf_program(), nullptr,
         "its release says OS_NAME=\"Linux\": a runtime for another system"},
        {"a macos runtime", release_of("Darwin", "aarch64"), macho_program(), nullptr,
         "its release says OS_NAME=\"Darwin\": a runtime for another system"},
        {"no release", "", pe_program(kMachineX86), nullptr,
         "has no release file, which names a runtime's system and machine"},
        {"a 64-bit runtime, 32 asked", release_of("Windows", "x86_64"), pe_program(kMachineAmd64),
         "32", "its release says OS_ARCH=\"x86_64\": a 64-bit runtime, but runtime_bits is 32"},
        {"a macos javaw.exe", release_of("Windows", "x86"), macho_program(), nullptr,
         "bin/javaw.exe is a Mach-O program (macos), not a windows one"},
    };
    write_file(path("app.jar"), make_jar());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the launcher and runtime of the case before, which would otherwise still be
        // found.
        std::filesystem::remove_all(path("app"));
        std::filesystem::create_directories(path("app"));
        // With an empty program not even the jre folder is made, and check passes over a runtime
        // that is not there.
        if (!c.program.empty()) write_runtime(path("app/jre"), c.release, c.program);
        std::vector<std::string> wrap = {"wrap",         "--jar", "app.jar",        "--out",
                                         "app/demo.exe", "--set", "runtime_dir=jre"};
        if (c.bits) wrap.insert(wrap.end(), {"--set", std::string("runtime_bits=") + c.bits});
        // wrap succeeds in every case, also with a wrong runtime already in place; it is check
        // that reports it.
        ASSERT_EQ(corvanel(wrap, dir_).status, 0);
        RunResult checked = corvanel({"check", "app/demo.exe"}, dir_);
        if (!c.problem) {
            EXPECT_EQ(checked.status, 0) << checked.err;
            EXPECT_EQ(checked.out, "app/demo.exe: ok\n");
            continue;
        }
        // Status 1 means that broken rules were found, unlike the 2 of a file that cannot be
        // opened.
        EXPECT_EQ(checked.status, 1);
        // Both commands run in the scratch folder with relative paths, so the message begins with
        // app/jre. The exact comparison also shows that no other rule is broken.
        EXPECT_EQ(checked.err, "app/jre: " + std::string(c.problem) + "\n");
    }
}

}  // namespace
}  // namespace packer
