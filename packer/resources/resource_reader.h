// Reads a resource section back: the tree of resources, and the raw facts of
// its directory (tables, data entries, block offsets) that the layout rules
// are checked against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packer/base/le_bytes.h"
#include "packer/resources/resource_tree.h"

namespace packer {

struct ResourceTableInfo {
    std::uint32_t offset = 0;  // from the start of the section
    int level = 0;             // 1 types, 2 ids, 3 languages
    std::uint32_t characteristics = 0;
    std::uint32_t time_stamp = 0;
    std::uint16_t major_version = 0;
    std::uint16_t minor_version = 0;
    std::uint16_t named_entries = 0;
    std::vector<std::uint32_t> ids;  // in stored order
};

struct ResourceBlockInfo {
    ResourceKey key;
    std::uint32_t offset = 0;  // from the start of the section
    std::uint32_t size = 0;
    std::uint32_t code_page = 0;
};

struct ResourceSection {
    ResourceTree tree;
    std::vector<ResourceTableInfo> tables;
    std::vector<ResourceBlockInfo> blocks;  // in directory order
    std::uint32_t directory_end = 0;        // one past the last table or data entry
    std::vector<std::string> problems;      // what could not be read, one sentence each
};

// `raw` is the section's raw data, `section_rva` its address.
ResourceSection read_resource_section(ByteView raw, std::uint32_t section_rva);

// The layout rules a section breaks: version, time stamps, order of ids,
// language, code page, block alignment and the fill. One sentence each.
std::vector<std::string> resource_layout_problems(const ResourceSection& section, ByteView raw);

// "type 10 id 111" and the like, for messages.
std::string describe(const ResourceKey& key);

}  // namespace packer
