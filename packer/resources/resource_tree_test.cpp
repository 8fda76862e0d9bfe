// The resource section, laid out and written by hand-worked numbers, and
// read back with every layout rule checked.
#include "packer/resources/resource_tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "packer/resources/resource_reader.h"

namespace packer {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

Bytes stored(const std::string& text) {
    Bytes out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

// Two icons, five entries and an icon group: three types, eight resources.
ResourceTree eight_resources() {
    ResourceTree tree;
    tree.set(rt::kRcData, 111, stored(std::string(47, 'T')));
    tree.set(rt::kRcData, 101, stored("jre\\win32\\jre"));
    tree.set(rt::kIcon, 2, Bytes(296, 0x22));
    tree.set(rt::kRcData, 110, stored("true"));
    tree.set(rt::kGroupIcon, 132, Bytes(20, 0x33));
    tree.set(rt::kRcData, 102, stored("1.4.2"));
    tree.set(rt::kIcon, 1, Bytes(744, 0x11));
    tree.set(rt::kRcData, 109, stored("true"));
    return tree;
}

TEST(ResourceLayout, SizesAndOffsetsOfEightResources) {
    Result<ResourceLayout> layout = lay_out_resources(eight_resources(), 0x1000);
    ASSERT_TRUE(layout.ok());
    // Root 16 + 3 * 8; type tables 3 * 16 + 8 * 8; language tables 8 * 24;
    // data entries 8 * 16.
    EXPECT_EQ(layout->directory_size, 40u + 112u + 192u + 128u);
    EXPECT_EQ(layout->directory_size, 0x1d8u);
    // Icons 1 and 2, entries 101, 102, 109, 110, 111, the group: each at a
    // multiple of 8 right after the one before.
    EXPECT_THAT(layout->block_offsets,
                ElementsAre(0x1d8, 0x4c0, 0x5e8, 0x5f8, 0x600, 0x608, 0x610, 0x640));
    EXPECT_EQ(layout->data_end, 0x654u);
    EXPECT_EQ(layout->raw_size, 0x1000u);
}

TEST(ResourceLayout, FillBetweenBlocksAndToTheEnd) {
    const ResourceTree tree = eight_resources();
    Result<ResourceLayout> layout = lay_out_resources(tree, 0x1000);
    Result<Bytes> section = write_resource_section(tree, *layout, 0xe000);
    ASSERT_TRUE(section.ok()) << section.message();
    ASSERT_EQ(section->size(), 0x1000u);
    const auto text = [&](std::size_t from, std::size_t to) {
        return std::string(section->begin() + from, section->begin() + to);
    };
    EXPECT_EQ(text(0x5f6, 0x5f8), "PA");   // after the 14 bytes of entry 101
    EXPECT_EQ(text(0x5fe, 0x600), "PA");   // after the 6 of entry 102
    EXPECT_EQ(text(0x605, 0x608), "PAD");  // after the 5 of entry 109
    EXPECT_EQ(text(0x654, 0x654 + 32), "PADDINGXXPADDINGPADDINGXXPADDING");
    // 2476 bytes of fill: 154 whole repetitions and the first 12 bytes.
    EXPECT_EQ(text(0x1000 - 12 - 16, 0x1000), "PADDINGXXPADDINGPADDINGXXPAD");
    // The data entry of entry 101 (the third leaf): its address, size, code page.
    const std::size_t entry = 0x1d8 - 8 * 16 + 2 * 16;
    EXPECT_EQ(read_u32(*section, entry), 0xe000u + 0x5e8u);
    EXPECT_EQ(read_u32(*section, entry + 4), 14u);
    EXPECT_EQ(read_u32(*section, entry + 8), 1252u);
    EXPECT_EQ(text(0x5e8, 0x5f6), std::string("jre\\win32\\jre") + '\0');
}

TEST(ResourceLayout, OneEntryByteForByte) {
    ResourceTree tree;
    tree.set(rt::kRcData, 111, stored("ab"));
    Result<ResourceLayout> layout = lay_out_resources(tree, 512);
    ASSERT_TRUE(layout.ok());
    EXPECT_EQ(layout->directory_size, 0x58u);
    Result<Bytes> section = write_resource_section(tree, *layout, 0x9000);
    ASSERT_TRUE(section.ok());
    const Bytes expected_head = {// root: characteristics, time stamp, version 4.0, 0 named, 1 id
                                 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 1, 0,
                                 // RT_RCDATA -> table at 0x18
                                 10, 0, 0, 0, 0x18, 0, 0, 0x80,
                                 // type table
                                 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 1, 0,
                                 // 111 -> table at 0x30
                                 111, 0, 0, 0, 0x30, 0, 0, 0x80,
                                 // language table
                                 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 1, 0,
                                 // 0x400 -> data entry at 0x48
                                 0, 4, 0, 0, 0x48, 0, 0, 0,
                                 // data entry: address 0x9058, 3 bytes, code page 1252, reserved
                                 0x58, 0x90, 0, 0, 3, 0, 0, 0, 0xe4, 4, 0, 0, 0, 0, 0, 0,
                                 // the data, then the fill
                                 'a', 'b', 0, 'P', 'A', 'D', 'D', 'I', 'N', 'G', 'X', 'X', 'P', 'A',
                                 'D', 'D', 'I', 'N', 'G', 'P'};
    ASSERT_EQ(section->size(), 512u);
    EXPECT_EQ(Bytes(section->begin(),
                    section->begin() + static_cast<std::ptrdiff_t>(expected_head.size())),
              expected_head);
    EXPECT_EQ(section->back(), static_cast<std::uint8_t>(rt::kFill[(512 - 0x5b - 1) % 16]));
}

TEST(ResourceLayout, AnEmptyTreeIsARootAndFill) {
    Result<ResourceLayout> layout = lay_out_resources(ResourceTree{}, 512);
    ASSERT_TRUE(layout.ok());
    EXPECT_EQ(layout->directory_size, 16u);
    Result<Bytes> section = write_resource_section(ResourceTree{}, *layout, 0x1000);
    ASSERT_TRUE(section.ok());
    EXPECT_EQ(std::string(section->begin() + 16, section->begin() + 32), "PADDINGXXPADDING");
    ResourceSection read = read_resource_section(*section, 0x1000);
    EXPECT_THAT(resource_layout_problems(read, *section), IsEmpty());
}

TEST(ResourceReader, ReadsBackWhatWasWrittenWithNoProblems) {
    const ResourceTree tree = eight_resources();
    Result<ResourceLayout> layout = lay_out_resources(tree, 0x200);
    Result<Bytes> section = write_resource_section(tree, *layout, 0x4000);
    ResourceSection read = read_resource_section(*section, 0x4000);
    EXPECT_EQ(read.tree.resources(), tree.resources());
    EXPECT_EQ(read.directory_end, layout->directory_size);
    EXPECT_THAT(resource_layout_problems(read, *section), IsEmpty());
}

struct Damage {
    const char* what;
    std::size_t offset;  // into the section of entry 111 "ab" above
    std::vector<std::uint8_t> bytes;
    const char* problem;
};

TEST(ResourceReader, NamesEachBrokenLayoutRule) {
    const Damage cases[] = {
        {"time stamp", 0x1c, {1}, "the resource table at 0x18 has the time stamp 0x1, not 0"},
        {"version", 0x38, {5}, "the resource table at 0x30 has version 5.0, not 4.0"},
        {"characteristics", 0, {1}, "the resource table at 0x0 has characteristics 0x1, not 0"},
        {"code page", 0x50, {0xe9, 0xfd}, "type 10 id 111 has code page 65001, not 1252"},
        {"language",
         0x40,
         {0x09},
         "type 10 id 111 language 0x409 is not stored under language 0x400"},
        {"misaligned block", 0x48, {0x59}, "starts at 0x59, not at a multiple of 8"},
        {"fill", 0x70, {'Q'}, "the fill after the last data block is wrong at 0x70"},
        {"data outside",
         0x4c,
         {0, 0x10},
         "the data of type 10 id 111 lies outside the resource section"},
        {"loop",
         0x2c,
         {0x18},
         "a resource table at 0x18 lies outside the section or is reached twice"},
        {"named", 0x28, {0, 1, 0, 0x80}, "a resource has a text name"},
        {"levels", 0x2f, {0}, "the resource directory does not have three levels"},
    };
    ResourceTree tree;
    tree.set(rt::kRcData, 111, stored("ab"));
    const Bytes good = *write_resource_section(tree, *lay_out_resources(tree, 512), 0x9000);
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes section = good;
        std::copy(c.bytes.begin(), c.bytes.end(),
                  section.begin() + static_cast<std::ptrdiff_t>(c.offset));
        ResourceSection read = read_resource_section(section, 0x9000);
        const std::vector<std::string> problems = resource_layout_problems(read, section);
        EXPECT_THAT(problems, Contains(HasSubstr(c.problem)));
    }
}

TEST(ResourceReader, IdsOutOfOrderAreNamed) {
    ResourceTree tree;
    tree.set(rt::kRcData, 101, stored("a"));
    tree.set(rt::kRcData, 102, stored("b"));
    Bytes section = *write_resource_section(tree, *lay_out_resources(tree, 512), 0x1000);
    // Swap the two id entries of the type table at 0x18 (entries at 0x28, 0x30).
    std::swap_ranges(section.begin() + 0x28, section.begin() + 0x30, section.begin() + 0x30);
    EXPECT_THAT(resource_layout_problems(read_resource_section(section, 0x1000), section),
                Contains(HasSubstr(
                    "the resource table at 0x18 does not list its numbers in ascending order")));
}

}  // namespace
}  // namespace packer
