#include "packer/resources/resource_tree.h"

#include <algorithm>
#include <string>

namespace packer {
namespace {

// Resource sections beyond this are not launcher files.
constexpr std::uint64_t kMaxSection = 128u << 20;
constexpr std::uint32_t kSubdirectory = 0x80000000;

// The distinct types, and the distinct ids of each type, in tree order.
struct Shape {
    std::vector<std::uint16_t> types;
    std::vector<std::vector<std::uint16_t>> ids;                     // per type
    std::vector<std::vector<std::vector<std::uint16_t>>> languages;  // per type, per id
};

Shape shape_of(const ResourceTree& tree) {
    Shape shape;
    for (const auto& [key, data] : tree.resources()) {
        if (shape.types.empty() || shape.types.back() != key.type) {
            shape.types.push_back(key.type);
            shape.ids.emplace_back();
            shape.languages.emplace_back();
        }
        if (shape.ids.back().empty() || shape.ids.back().back() != key.id) {
            shape.ids.back().push_back(key.id);
            shape.languages.back().emplace_back();
        }
        shape.languages.back().back().push_back(key.language);
    }
    return shape;
}

// Writes one table header; the entries follow it.
void write_table(Bytes& out, std::uint32_t at, std::size_t id_entries) {
    // Characteristics 0, time stamp 0, version 4.0, no named entries.
    write_u32(out, at, 0);
    write_u32(out, at + 4, 0);
    write_u16(out, at + 8, 4);
    write_u16(out, at + 10, 0);
    write_u16(out, at + 12, 0);
    write_u16(out, at + 14, static_cast<std::uint16_t>(id_entries));
}

}  // namespace

const Bytes* ResourceTree::find(std::uint16_t type, std::uint16_t id,
                                std::uint16_t language) const {
    const auto found = resources_.find({type, id, language});
    return found == resources_.end() ? nullptr : &found->second;
}

Result<ResourceLayout> lay_out_resources(const ResourceTree& tree, std::uint32_t file_alignment) {
    const Shape shape = shape_of(tree);
    ResourceLayout layout;
    layout.type_count = static_cast<std::uint32_t>(shape.types.size());
    for (const auto& ids : shape.ids) layout.id_count += static_cast<std::uint32_t>(ids.size());
    layout.resource_count = static_cast<std::uint32_t>(tree.resources().size());

    std::uint64_t size = rt::kTableSize + rt::kEntrySize * std::uint64_t{layout.type_count};
    size += (rt::kTableSize * std::uint64_t{layout.type_count}) +
            rt::kEntrySize * std::uint64_t{layout.id_count};
    size += (rt::kTableSize + rt::kEntrySize) * std::uint64_t{layout.resource_count};
    size += rt::kDataEntrySize * std::uint64_t{layout.resource_count};
    layout.directory_size = static_cast<std::uint32_t>(size);

    std::uint64_t cursor = size;
    for (const auto& [key, data] : tree.resources()) {
        cursor = align_up(cursor, rt::kBlockAlignment);
        layout.block_offsets.push_back(static_cast<std::uint32_t>(cursor));
        cursor += data.size();
        if (cursor > kMaxSection)
            return error("the resources add up to more than " + std::to_string(kMaxSection) +
                         " bytes");
    }
    layout.data_end = static_cast<std::uint32_t>(cursor);
    layout.raw_size = static_cast<std::uint32_t>(align_up(cursor, file_alignment));
    return layout;
}

Result<Bytes> write_resource_section(const ResourceTree& tree, const ResourceLayout& layout,
                                     std::uint32_t section_rva) {
    const Shape shape = shape_of(tree);
    Bytes out(layout.raw_size, 0);

    // Where each level starts: root, type tables, id tables, data entries.
    const std::uint32_t type_tables = rt::kTableSize + rt::kEntrySize * layout.type_count;
    const std::uint32_t id_tables =
        type_tables + rt::kTableSize * layout.type_count + rt::kEntrySize * layout.id_count;
    const std::uint32_t data_entries =
        id_tables + (rt::kTableSize + rt::kEntrySize) * layout.resource_count;

    write_table(out, 0, shape.types.size());
    std::uint32_t type_cursor = type_tables;
    std::uint32_t id_cursor = id_tables;
    std::uint32_t leaf = 0;
    for (std::size_t t = 0; t < shape.types.size(); ++t) {
        write_u32(out, rt::kTableSize + rt::kEntrySize * t, shape.types[t]);
        write_u32(out, rt::kTableSize + rt::kEntrySize * t + 4, kSubdirectory | type_cursor);
        write_table(out, type_cursor, shape.ids[t].size());
        for (std::size_t i = 0; i < shape.ids[t].size(); ++i) {
            const std::uint32_t entry =
                type_cursor + rt::kTableSize + rt::kEntrySize * static_cast<std::uint32_t>(i);
            write_u32(out, entry, shape.ids[t][i]);
            write_u32(out, entry + 4, kSubdirectory | id_cursor);
            const auto& languages = shape.languages[t][i];
            write_table(out, id_cursor, languages.size());
            for (std::size_t l = 0; l < languages.size(); ++l) {
                const std::uint32_t at =
                    id_cursor + rt::kTableSize + rt::kEntrySize * static_cast<std::uint32_t>(l);
                write_u32(out, at, languages[l]);
                write_u32(
                    out, at + 4,
                    data_entries + rt::kDataEntrySize * (leaf + static_cast<std::uint32_t>(l)));
            }
            id_cursor +=
                rt::kTableSize + rt::kEntrySize * static_cast<std::uint32_t>(languages.size());
            leaf += static_cast<std::uint32_t>(languages.size());
        }
        type_cursor +=
            rt::kTableSize + rt::kEntrySize * static_cast<std::uint32_t>(shape.ids[t].size());
    }
    if (type_cursor != id_tables || id_cursor != data_entries)
        return error("internal error: the resource directory does not match its layout");

    // Data entries, then the blocks with the fill between and after them.
    std::uint32_t cursor = data_entries + rt::kDataEntrySize * layout.resource_count;
    if (cursor != layout.directory_size)
        return error("internal error: the resource directory size is wrong");
    std::size_t index = 0;
    for (const auto& [key, data] : tree.resources()) {
        const std::uint32_t block = layout.block_offsets[index];
        const std::uint32_t entry =
            data_entries + rt::kDataEntrySize * static_cast<std::uint32_t>(index);
        write_u32(out, entry, section_rva + block);
        write_u32(out, entry + 4, static_cast<std::uint32_t>(data.size()));
        write_u32(out, entry + 8, tree.code_page());
        write_u32(out, entry + 12, 0);
        for (std::uint32_t gap = 0; cursor < block; ++gap) out[cursor++] = fill_byte(gap);
        std::copy(data.begin(), data.end(), out.begin() + block);
        cursor = block + static_cast<std::uint32_t>(data.size());
        ++index;
    }
    if (cursor != layout.data_end)
        return error("internal error: the resource data does not end where laid out");
    for (std::uint32_t gap = 0; cursor < layout.raw_size; ++gap) out[cursor++] = fill_byte(gap);
    return out;
}

}  // namespace packer
