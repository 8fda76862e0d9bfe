// Hostile inputs found by the fuzz targets or while looking into what they
// found, kept as cases (the fuzzers' finds also stay in their seed corpora,
// which every fuzz run replays first).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "packer/base/test_support.h"
#include "packer/commands/wrap_command.h"
#include "packer/image/pe_image.h"
#include "packer/resources/ico_file.h"
#include "packer/resources/resource_reader.h"

namespace packer {
namespace {

using ::testing::HasSubstr;
using namespace packer::testing;

Bytes corpus_file(const std::string& target, const std::string& name) {
    return read_file(std::filesystem::path(CORVANEL_SOURCE_DIR) / "fuzz" / "corpus" / target /
                     name);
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
    const std::uint32_t table =
        read_u32(crash, 0x3c) + 24 + read_u16(crash, read_u32(crash, 0x3c) + 20);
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

// A resource directory whose many entries all share one data entry that
// covers the whole section. Each entry's data used to be copied anew, so a
// file of 1 MiB asked for tens of gigabytes.
TEST(FuzzRegression, ResourceEntriesSharingTheirDataAreCopiedOnce) {
    constexpr std::uint32_t kSection = 16 * 1024;
    constexpr std::uint32_t kRva = 0x5000;
    constexpr std::uint32_t kLanguages = 1500;
    Bytes raw(kSection, 0);
    auto table = [&raw](std::uint32_t at, std::uint16_t ids) {
        write_u16(raw, at + 8, 4);
        write_u16(raw, at + 14, ids);
    };
    table(0x00, 1);
    write_u32(raw, 0x10, 10);
    write_u32(raw, 0x14, 0x80000018);
    table(0x18, 1);
    write_u32(raw, 0x28, 150);
    write_u32(raw, 0x2c, 0x80000030);
    table(0x30, kLanguages);
    const std::uint32_t data_entry = 0x40 + 8 * kLanguages;
    for (std::uint32_t i = 0; i < kLanguages; ++i) {
        write_u32(raw, 0x40 + 8 * i, i);
        write_u32(raw, 0x44 + 8 * i, data_entry);
    }
    write_u32(raw, data_entry, kRva);
    write_u32(raw, data_entry + 4, kSection);

    const ResourceSection section = read_resource_section(raw, kRva);
    std::uint64_t copied = 0;
    for (const auto& [key, data] : section.tree.resources()) copied += data.size();
    EXPECT_LE(copied, kSection);
    EXPECT_EQ(section.blocks.size(), kLanguages);
    EXPECT_THAT(section.problems,
                ::testing::Contains("the resource data blocks overlap: together they are larger "
                                    "than the section"));
}

// An icon file whose directory names one image many times: each entry's
// copy of it added up to far more than the file (from a 16 MiB file, a
// terabyte). Images that share bytes are refused.
TEST(FuzzRegression, IconEntriesSharingOneImageAreRefused) {
    const Bytes image = make_icon_image(16, 1);
    constexpr std::uint16_t kEntries = 200;
    Bytes file;
    append_u16(file, 0);
    append_u16(file, 1);
    append_u16(file, kEntries);
    const std::uint32_t offset = 6 + 16 * kEntries;
    for (std::uint16_t i = 0; i < kEntries; ++i) {
        file.insert(file.end(), {16, 16, 0, 0});
        append_u16(file, 1);
        append_u16(file, 32);
        append_u32(file, static_cast<std::uint32_t>(image.size()));
        append_u32(file, offset);
    }
    file.insert(file.end(), image.begin(), image.end());
    EXPECT_EQ(parse_ico(file, "app.ico").message(), "app.ico: images 1 and 2 share their bytes");
}

}  // namespace
}  // namespace packer
