// Inputs the fuzz targets found, kept as cases (their files also stay in
// the targets' seed corpora, which every fuzz run replays first).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "packer/pe_image.h"
#include "packer/test_support.h"
#include "packer/wrap_command.h"

namespace packer {
namespace {

using ::testing::HasSubstr;
using namespace packer::testing;

Bytes corpus_file(const std::string& target, const std::string& name) {
    return read_file(std::filesystem::path(CORVANEL_SOURCE_DIR) / "fuzz" / "corpus" / target / name);
}

ResourceTree title_tree() {
    ResourceTree tree;
    tree.set(rt::kRcData, 111, Bytes{'T', 0});
    return tree;
}

// A stub whose section table holds empty sections (no raw data, no virtual
// size), one of them at the highest address. The new resource section used
// to get that same address, so the resources were not in the last section
// of the file written.
TEST(FuzzRegression, ResourcesGoPastAnEmptySectionAtTheTopAddress) {
    const Bytes crash = corpus_file("launcher_image_fuzzer", "crash-empty-section-at-top.exe");
    ASSERT_GT(crash.size(), 0x200u);
    const std::uint32_t table = read_u32(crash, 0x3c) + 24 + read_u16(crash, read_u32(crash, 0x3c) + 20);
    struct Case {
        std::uint32_t top_address;
        bool fits;
    };
    for (const Case c : {Case{0x32000000, false}, Case{0x7000, true}}) {
        SCOPED_TRACE(c.top_address);
        Bytes stub = crash;
        write_u32(stub, table + 12, c.top_address);  // the first section's address
        Result<PeImage> image = PeImage::parse(stub, "stub.exe");
        ASSERT_TRUE(image.ok()) << image.message();
        const Status installed = install_resources(*image, title_tree());
        if (!c.fits) {
            EXPECT_THAT(installed.message(), HasSubstr("stub.exe: the image would exceed"));
            continue;
        }
        ASSERT_TRUE(installed.ok()) << installed.message();
        Result<PeImage> packed = PeImage::parse(image->bytes(), "packed.exe");
        ASSERT_TRUE(packed.ok());
        ASSERT_NE(packed->last_section(), nullptr);
        EXPECT_EQ(packed->last_section()->name, ".rsrc");
        EXPECT_EQ(packed->last_section()->virtual_address, c.top_address + 0x1000);
    }
}

}  // namespace
}  // namespace packer
