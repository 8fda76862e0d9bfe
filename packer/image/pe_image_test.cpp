// The launcher image: its resources installed as the last section with the
// headers patched from the layout, re-installed over old ones, and stubs
// that cannot take them refused.
#include "packer/image/pe_image.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "packer/commands/wrap_command.h"
#include "packer/image/image_safety.h"
#include "packer/image/launcher_image.h"
#include "packer/inspect/launcher_checks.h"

namespace packer {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

Bytes launcher_bytes() { return Bytes(kLauncherImage, kLauncherImage + kLauncherImage_size); }

PeImage launcher() {
    Result<PeImage> image = PeImage::parse(launcher_bytes(), "launcher.exe");
    EXPECT_TRUE(image.ok()) << image.message();
    return std::move(*image);
}

ResourceTree small_tree(const std::string& title) {
    ResourceTree tree;
    Bytes value(title.begin(), title.end());
    value.push_back(0);
    tree.set(rt::kRcData, 111, value);
    tree.set(rt::kRcData, 109, Bytes{'t', 'r', 'u', 'e', 0});
    return tree;
}

std::uint32_t optional_header(const Bytes& bytes) { return read_u32(bytes, 0x3c) + 24; }

TEST(PeImage, TheBuiltLauncherIsSafeAndHasNoResources) {
    const PeImage image = launcher();
    EXPECT_EQ(image.directory(pe::kDirectoryResources).rva, 0u);
    EXPECT_EQ(image.image_end(), kLauncherImage_size);
    EXPECT_EQ(image.subsystem(), pe::kSubsystemGui);
    EXPECT_THAT(image_safety_problems(image), IsEmpty());
    std::vector<std::string> problems;
    for (const std::string& name : imported_libraries(image, problems))
        EXPECT_THAT(
            (std::vector<std::string>{"kernel32.dll", "user32.dll", "advapi32.dll", "shell32.dll"}),
            Contains(::testing::StrCaseEq(name)));
    EXPECT_THAT(problems, IsEmpty());
}

// Two builds of the same source give the same image: the file header holds
// the time of the sources (SOURCE_DATE_EPOCH or the last commit's), never 0
// and never the time of the link.
TEST(PeImage, TheBuiltLauncherCarriesTheTimeOfItsSources) {
    const Bytes bytes = launcher_bytes();
    const std::uint32_t stamp = read_u32(bytes, read_u32(bytes, 0x3c) + 8);
    EXPECT_GT(stamp, 1577836800u);  // after 2020
    EXPECT_EQ(read_u32(launcher_bytes(), read_u32(bytes, 0x3c) + 8), stamp);
}

TEST(PeImage, ResourcesBecomeTheLastSectionWithConsistentHeaders) {
    PeImage image = launcher();
    const std::size_t sections_before = image.sections().size();
    const std::uint32_t rva = image.next_section_rva();
    ASSERT_TRUE(install_resources(image, small_tree("title")).ok());

    ASSERT_EQ(image.sections().size(), sections_before + 1);
    const SectionHeader& rsrc = image.sections().back();
    EXPECT_EQ(rsrc.name, ".rsrc");
    EXPECT_EQ(rsrc.virtual_address, rva);
    EXPECT_EQ(rsrc.raw_offset, kLauncherImage_size);
    EXPECT_EQ(rsrc.raw_size % image.file_alignment(), 0u);
    EXPECT_EQ(rsrc.characteristics, pe::kScnInitializedData | pe::kScnRead);
    EXPECT_EQ(image.directory(pe::kDirectoryResources).rva, rva);
    EXPECT_EQ(image.directory(pe::kDirectoryResources).size, rsrc.virtual_size);
    EXPECT_EQ(image.size_of_image(), align_up(rva + rsrc.virtual_size, image.section_alignment()));
    EXPECT_EQ(image.checksum(), 0u);
    EXPECT_EQ(image.bytes().size(), image.image_end());
    EXPECT_EQ(read_u16(image.bytes(), read_u32(image.bytes(), 0x3c) + 6), sections_before + 1);
    EXPECT_THAT(header_problems(image), IsEmpty());
}

TEST(PeImage, ReinstallingReplacesTheOldResourcesAndTheAppendix) {
    PeImage once = launcher();
    ASSERT_TRUE(install_resources(once, small_tree("first title that is rather long")).ok());
    Bytes packed = once.bytes();
    packed.insert(packed.end(), 5000, 0x5a);  // an archive behind it
    Result<PeImage> again = PeImage::parse(packed, "old.exe");
    ASSERT_TRUE(again.ok());
    ASSERT_TRUE(install_resources(*again, small_tree("second")).ok());

    PeImage direct = launcher();
    ASSERT_TRUE(install_resources(direct, small_tree("second")).ok());
    EXPECT_EQ(again->bytes(), direct.bytes());
}

// A stub linked with a checksum (the built launcher carries 0) no longer
// matches it once the resources are in: the packed file carries 0.
TEST(PeImage, AStubsChecksumIsSetToZero) {
    Bytes bytes = launcher_bytes();
    write_u32(bytes, optional_header(bytes) + 64, 0x0001d2c5);
    Result<PeImage> image = PeImage::parse(bytes, "checksummed.exe");
    ASSERT_TRUE(image.ok());
    ASSERT_EQ(image->checksum(), 0x0001d2c5u);
    ASSERT_TRUE(install_resources(*image, small_tree("t")).ok());
    EXPECT_EQ(image->checksum(), 0u);
    EXPECT_EQ(read_u32(image->bytes(), optional_header(image->bytes()) + 64), 0u);
}

TEST(PeImage, TheCertificateTableIsDropped) {
    Bytes bytes = launcher_bytes();
    const std::uint32_t certificates = optional_header(bytes) + 96 + 8 * pe::kDirectoryCertificates;
    write_u32(bytes, certificates, static_cast<std::uint32_t>(bytes.size()));
    write_u32(bytes, certificates + 4, 8);
    bytes.insert(bytes.end(), {8, 0, 0, 0, 0, 2, 2, 0});
    Result<PeImage> image = PeImage::parse(bytes, "signed.exe");
    ASSERT_TRUE(image.ok());
    ASSERT_TRUE(install_resources(*image, small_tree("t")).ok());
    EXPECT_EQ(image->directory(pe::kDirectoryCertificates).size, 0u);
    EXPECT_THAT(header_problems(*image), IsEmpty());
}

struct BadStub {
    const char* what;
    void (*damage)(Bytes&);
    const char* message;
};

TEST(PeImage, StubsThatCannotTakeResourcesAreRefused) {
    const BadStub cases[] = {
        {"no MZ", [](Bytes& b) { b[0] = 'X'; },
         "stub.exe: is not a windows program (no MZ header)"},
        {"no PE", [](Bytes& b) { b[read_u32(b, 0x3c)] = 'X'; },
         "stub.exe: is not a windows program (no PE header)"},
        {"x64", [](Bytes& b) { write_u16(b, read_u32(b, 0x3c) + 4, 0x8664); },
         "stub.exe: is not a 32-bit x86 program"},
        {"PE32+", [](Bytes& b) { write_u16(b, optional_header(b), 0x20b); },
         "stub.exe: is not a PE32 image"},
        {"dll", [](Bytes& b) { write_u16(b, read_u32(b, 0x3c) + 22, pe::kFileDll | 0x102); },
         "stub.exe: is a dll, not a program"},
        {"cut short", [](Bytes& b) { b.resize(b.size() - 100); },
         "stub.exe: is cut short: section"},
        {"tiny", [](Bytes& b) { b.resize(10); },
         "stub.exe: is not a windows program (no MZ header)"},
        {"resources not last",
         [](Bytes& b) {
             write_u32(b, optional_header(b) + 96 + 8 * pe::kDirectoryResources, 0x1000);
         },
         "stub.exe: its resources are not in its last section, so they cannot be replaced"},
        {"no header room",
         [](Bytes& b) {
             write_u32(b, optional_header(b) + 60,
                       read_u32(b, 0x3c) + 24 + 224 + 40 * read_u16(b, read_u32(b, 0x3c) + 6));
         },
         "stub.exe: has no room for another section header"},
    };
    for (const BadStub& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = launcher_bytes();
        c.damage(bytes);
        Result<PeImage> image = PeImage::parse(bytes, "stub.exe");
        const std::string message =
            image ? install_resources(*image, small_tree("t")).message() : image.message();
        EXPECT_THAT(message, HasSubstr(c.message));
    }
}

}  // namespace
}  // namespace packer
