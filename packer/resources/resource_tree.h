// The resources of a launcher file as a tree of type -> id -> language, and
// the writer of the resource section: a layout pass that fixes every size and
// offset, then one write into a buffer of exactly that size.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <vector>

#include "packer/base/le_bytes.h"
#include "packer/base/result.h"

namespace packer {

namespace rt {
constexpr std::uint16_t kBitmap = 2;
constexpr std::uint16_t kIcon = 3;
constexpr std::uint16_t kRcData = 10;
constexpr std::uint16_t kGroupIcon = 14;
// Primary language neutral, sub-language default: every resource uses it.
constexpr std::uint16_t kLanguage = 0x0400;
constexpr std::uint32_t kBlockAlignment = 8;
constexpr char kFill[] = "PADDINGXXPADDING";
constexpr std::uint32_t kFillLength = 16;
constexpr std::uint32_t kTableSize = 16;
constexpr std::uint32_t kEntrySize = 8;
constexpr std::uint32_t kDataEntrySize = 16;
}  // namespace rt

struct ResourceKey {
    std::uint16_t type = 0;
    std::uint16_t id = 0;
    std::uint16_t language = rt::kLanguage;
    auto operator<=>(const ResourceKey&) const = default;
};

// Ordered by type, id and language: the order of the directory and of the
// data blocks alike.
class ResourceTree {
   public:
    // Stores `data` under the key, replacing what was there.
    void set(ResourceKey key, Bytes data) { resources_[key] = std::move(data); }
    void set(std::uint16_t type, std::uint16_t id, Bytes data) {
        set({type, id, rt::kLanguage}, std::move(data));
    }
    const Bytes* find(std::uint16_t type, std::uint16_t id,
                      std::uint16_t language = rt::kLanguage) const;
    const std::map<ResourceKey, Bytes>& resources() const { return resources_; }
    bool empty() const { return resources_.empty(); }
    // The code page every data entry names: the one the launcher's texts
    // are stored in (1252, or 65001 for UTF-8).
    void set_code_page(std::uint32_t code_page) { code_page_ = code_page; }
    std::uint32_t code_page() const { return code_page_; }

   private:
    std::map<ResourceKey, Bytes> resources_;
    std::uint32_t code_page_ = 1252;
};

struct ResourceLayout {
    std::uint32_t type_count = 0;
    std::uint32_t id_count = 0;        // (type, id) pairs
    std::uint32_t resource_count = 0;  // (type, id, language) leaves
    // The three levels of tables and then the data entries.
    std::uint32_t directory_size = 0;
    // Each block's offset from the start of the section, in tree order.
    std::vector<std::uint32_t> block_offsets;
    // One past the last data byte: the size the directory entry announces.
    std::uint32_t data_end = 0;
    // data_end rounded up to the file alignment; the rest is fill.
    std::uint32_t raw_size = 0;
};

Result<ResourceLayout> lay_out_resources(const ResourceTree& tree, std::uint32_t file_alignment);

// The section's raw data for a section that starts at `section_rva`.
Result<Bytes> write_resource_section(const ResourceTree& tree, const ResourceLayout& layout,
                                     std::uint32_t section_rva);

// The fill byte at `index` bytes into a run of fill.
inline std::uint8_t fill_byte(std::uint64_t index) {
    return static_cast<std::uint8_t>(rt::kFill[index % rt::kFillLength]);
}

}  // namespace packer
