#include "packer/resources/resource_reader.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>

#include "packer/resources/manifest.h"

namespace packer {
namespace {

constexpr std::uint32_t kHighBit = 0x80000000;
constexpr std::size_t kMaxTables = 1 << 16;

std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

class Walker {
   public:
    Walker(ByteView raw, std::uint32_t rva, ResourceSection& out)
        : raw_(raw), rva_(rva), out_(out) {}

    void table(std::uint32_t offset, int level, ResourceKey key) {
        if (offset % 4 != 0 || std::uint64_t{offset} + rt::kTableSize > raw_.size() ||
            !seen_.insert(offset).second || out_.tables.size() >= kMaxTables) {
            out_.problems.push_back("a resource table at " + hex(offset) +
                                    " lies outside the section or is reached twice");
            return;
        }
        ResourceTableInfo info;
        info.offset = offset;
        info.level = level;
        info.characteristics = read_u32(raw_, offset);
        info.time_stamp = read_u32(raw_, offset + 4);
        info.major_version = read_u16(raw_, offset + 8);
        info.minor_version = read_u16(raw_, offset + 10);
        info.named_entries = read_u16(raw_, offset + 12);
        const std::uint32_t count = std::uint32_t{info.named_entries} + read_u16(raw_, offset + 14);
        const std::uint32_t end = offset + rt::kTableSize + rt::kEntrySize * count;
        if (end > raw_.size()) {
            out_.problems.push_back("the resource table at " + hex(offset) +
                                    " runs past the section");
            return;
        }
        out_.directory_end = std::max(out_.directory_end, end);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t at = offset + rt::kTableSize + rt::kEntrySize * i;
            entries.emplace_back(read_u32(raw_, at), read_u32(raw_, at + 4));
            if (!(entries.back().first & kHighBit)) info.ids.push_back(entries.back().first);
        }
        out_.tables.push_back(info);
        for (const auto& [name, target] : entries) {
            if (name & kHighBit) {
                out_.problems.push_back(
                    "a resource has a text name instead of a number (table at " + hex(offset) +
                    ")");
                continue;
            }
            ResourceKey child = key;
            if (level == 1) child.type = static_cast<std::uint16_t>(name);
            if (level == 2) child.id = static_cast<std::uint16_t>(name);
            if (level == 3) child.language = static_cast<std::uint16_t>(name);
            if (name > 0xffff)
                out_.problems.push_back("a resource number " + std::to_string(name) +
                                        " is past 65535");
            const bool subdirectory = target & kHighBit;
            if (level < 3 && subdirectory) {
                table(target & ~kHighBit, level + 1, child);
            } else if (level == 3 && !subdirectory) {
                data_entry(target, child);
            } else {
                out_.problems.push_back(
                    "the resource directory does not have three levels (table at " + hex(offset) +
                    ")");
            }
        }
    }

   private:
    void data_entry(std::uint32_t offset, const ResourceKey& key) {
        if (std::uint64_t{offset} + rt::kDataEntrySize > raw_.size()) {
            out_.problems.push_back("the data entry of " + describe(key) +
                                    " lies outside the section");
            return;
        }
        out_.directory_end = std::max(out_.directory_end, offset + rt::kDataEntrySize);
        ResourceBlockInfo block;
        block.key = key;
        const std::uint32_t rva = read_u32(raw_, offset);
        block.size = read_u32(raw_, offset + 4);
        block.code_page = read_u32(raw_, offset + 8);
        block.offset = rva - rva_;
        if (rva < rva_ || std::uint64_t{block.offset} + block.size > raw_.size()) {
            out_.problems.push_back("the data of " + describe(key) +
                                    " lies outside the resource section");
            return;
        }
        out_.blocks.push_back(block);
        // Blocks that do not overlap fit the section together; entries that
        // share their data would copy it over and over.
        copied_ += block.size;
        if (copied_ > raw_.size()) {
            if (!overlap_told_)
                out_.problems.push_back(
                    "the resource data blocks overlap: together they are larger than the section");
            overlap_told_ = true;
            return;
        }
        out_.tree.set(key,
                      Bytes(raw_.begin() + block.offset, raw_.begin() + block.offset + block.size));
    }

    ByteView raw_;
    std::uint32_t rva_;
    ResourceSection& out_;
    std::set<std::uint32_t> seen_;
    std::uint64_t copied_ = 0;
    bool overlap_told_ = false;
};

// Where the bytes from `begin` to `end` differ from the fill started afresh
// at `begin`; nothing when they match.
std::optional<std::uint32_t> fill_mismatch(ByteView raw, std::uint32_t begin, std::uint32_t end) {
    for (std::uint32_t at = begin; at < end; ++at)
        if (raw[at] != fill_byte(at - begin)) return at;
    return std::nullopt;
}

}  // namespace

std::string describe(const ResourceKey& key) {
    std::string text = "type " + std::to_string(key.type) + " id " + std::to_string(key.id);
    if (key.language != rt::kLanguage) text += " language " + hex(key.language);
    return text;
}

ResourceSection read_resource_section(ByteView raw, std::uint32_t section_rva) {
    ResourceSection section;
    Walker(raw, section_rva, section).table(0, 1, {});
    return section;
}

std::vector<std::string> resource_layout_problems(const ResourceSection& section, ByteView raw) {
    std::vector<std::string> problems = section.problems;
    for (const ResourceTableInfo& table : section.tables) {
        const std::string where = "the resource table at " + hex(table.offset);
        if (table.characteristics != 0)
            problems.push_back(where + " has characteristics " + hex(table.characteristics) +
                               ", not 0");
        if (table.time_stamp != 0)
            problems.push_back(where + " has the time stamp " + hex(table.time_stamp) + ", not 0");
        if (table.major_version != 4 || table.minor_version != 0)
            problems.push_back(where + " has version " + std::to_string(table.major_version) + "." +
                               std::to_string(table.minor_version) + ", not 4.0");
        if (!std::is_sorted(table.ids.begin(), table.ids.end()) ||
            std::adjacent_find(table.ids.begin(), table.ids.end()) != table.ids.end())
            problems.push_back(where + " does not list its numbers in ascending order");
    }
    std::vector<ResourceBlockInfo> blocks = section.blocks;
    // Every data entry names the code page of the launcher's texts.
    const std::uint32_t code_page = text_code_page(section.tree);
    for (const ResourceBlockInfo& block : blocks) {
        if (block.key.language != rt::kLanguage)
            problems.push_back(describe(block.key) + " is not stored under language 0x400");
        if (block.code_page != code_page)
            problems.push_back(describe(block.key) + " has code page " +
                               std::to_string(block.code_page) + ", not " +
                               std::to_string(code_page) +
                               (code_page == 1252 ? "" : " (the manifest declares UTF-8)"));
        if (block.offset % rt::kBlockAlignment != 0)
            problems.push_back("the data of " + describe(block.key) + " starts at " +
                               hex(block.offset) + ", not at a multiple of 8");
    }
    std::sort(blocks.begin(), blocks.end(),
              [](const auto& a, const auto& b) { return a.offset < b.offset; });
    std::uint32_t cursor =
        static_cast<std::uint32_t>(align_up(section.directory_end, rt::kBlockAlignment));
    if (!blocks.empty() && blocks.front().offset != cursor)
        problems.push_back("the first data block starts at " + hex(blocks.front().offset) +
                           ", not right after the directory at " + hex(cursor));
    cursor = section.directory_end;
    for (const ResourceBlockInfo& block : blocks) {
        if (block.offset < cursor) {
            problems.push_back("the data of " + describe(block.key) +
                               " overlaps the directory or another block");
        } else if (std::optional<std::uint32_t> bad = fill_mismatch(raw, cursor, block.offset)) {
            problems.push_back("the bytes before the data of " + describe(block.key) +
                               " are not the fill (at " + hex(*bad) + ")");
        }
        cursor = std::max(cursor, block.offset + block.size);
    }
    if (cursor <= raw.size()) {
        if (std::optional<std::uint32_t> bad =
                fill_mismatch(raw, cursor, static_cast<std::uint32_t>(raw.size())))
            problems.push_back("the fill after the last data block is wrong at " + hex(*bad));
    }
    return problems;
}

}  // namespace packer
