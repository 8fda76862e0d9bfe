#include "packer/image/pe_image.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace packer {
namespace {

constexpr std::uint32_t kCoffHeader = 4;       // after "PE\0\0"
constexpr std::uint32_t kOptionalHeader = 24;  // signature and COFF header
constexpr std::uint32_t kDirectories = 96;     // in the PE32 optional header
constexpr std::uint32_t kMaxSections = 96;
constexpr std::uint32_t kHeaderProbe = 64 * 1024;
// A launcher image is a few kilobytes; anything near this is not one.
constexpr std::uint32_t kMaxImage = 256u << 20;

std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

bool power_of_two(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

}  // namespace

Result<PeImage> PeImage::parse(Bytes bytes, std::string name) {
    PeImage image;
    image.bytes_ = std::move(bytes);
    image.name_ = std::move(name);
    if (Status headers = image.parse_headers(); !headers) return headers.failure();
    if (image.size_of_headers() > image.bytes_.size())
        return error(image.name_ + ": is cut short: its headers run to byte " +
                     std::to_string(image.size_of_headers()));
    for (const SectionHeader& section : image.sections_) {
        if (section.raw_size &&
            std::uint64_t{section.raw_offset} + section.raw_size > image.bytes_.size())
            return error(image.name_ + ": is cut short: section " + section.name +
                         " ends at byte " +
                         std::to_string(std::uint64_t{section.raw_offset} + section.raw_size) +
                         " of " + std::to_string(image.bytes_.size()));
    }
    return image;
}

Result<PeImage> PeImage::read(InputFile& file) {
    Result<Bytes> probe = file.read_at(0, std::min<std::uint64_t>(file.size(), kHeaderProbe));
    if (!probe) return probe.failure();
    PeImage headers;
    headers.bytes_ = std::move(*probe);
    headers.name_ = file.name();
    if (Status parsed = headers.parse_headers(); !parsed) return parsed.failure();
    const std::uint32_t end = headers.image_end();
    if (end > file.size())
        return error(file.name() + ": is cut short: its sections end at byte " +
                     std::to_string(end) + " but the file has " + std::to_string(file.size()));
    Result<Bytes> whole = file.read_at(0, end);
    if (!whole) return whole.failure();
    return parse(std::move(*whole), file.name());
}

Status PeImage::parse_headers() {
    const ByteView data = bytes_;
    if (data.size() < 64 || data[0] != 'M' || data[1] != 'Z')
        return error(name_ + ": is not a windows program (no MZ header)");
    pe_offset_ = read_u32(data, 0x3c);
    if (std::uint64_t{pe_offset_} + kOptionalHeader > data.size() ||
        read_u32(data, pe_offset_) != 0x4550)
        return error(name_ + ": is not a windows program (no PE header)");
    if (read_u16(data, pe_offset_ + kCoffHeader) != 0x14c)
        return error(name_ + ": is not a 32-bit x86 program");
    const std::uint32_t count = read_u16(data, pe_offset_ + kCoffHeader + 2);
    const std::uint32_t optional_size = read_u16(data, pe_offset_ + kCoffHeader + 16);
    optional_ = pe_offset_ + kOptionalHeader;
    if (optional_size < kDirectories || std::uint64_t{optional_} + optional_size > data.size() ||
        read_u16(data, optional_) != 0x10b)
        return error(name_ + ": is not a PE32 image (its optional header is not the 32-bit one)");
    if (characteristics() & pe::kFileDll) return error(name_ + ": is a dll, not a program");
    directory_count_ = read_u32(data, optional_ + 92);
    if (directory_count_ < 16 || kDirectories + 8 * 16 > optional_size)
        return error(name_ + ": has fewer than 16 data directories");
    if (!power_of_two(file_alignment()) || file_alignment() < 512 || file_alignment() > 65536 ||
        !power_of_two(section_alignment()) || section_alignment() < file_alignment())
        return error(name_ + ": has a file alignment of " + hex(file_alignment()) +
                     " and a section alignment of " + hex(section_alignment()) +
                     "; expected powers of two from 512, the second not below the first");
    if (size_of_headers() > kMaxImage)
        return error(name_ + ": claims " + std::to_string(size_of_headers()) +
                     " bytes of headers; this is not a launcher image");
    if (count == 0 || count > kMaxSections)
        return error(name_ + ": has " + std::to_string(count) + " sections");
    section_table_ = optional_ + optional_size;
    if (std::uint64_t{section_table_} + std::uint64_t{count} * pe::kSectionHeaderSize >
            data.size() ||
        std::uint64_t{section_table_} + std::uint64_t{count} * pe::kSectionHeaderSize >
            size_of_headers())
        return error(name_ + ": its section table runs past its headers");
    sections_.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t at = section_table_ + i * pe::kSectionHeaderSize;
        SectionHeader section;
        for (std::uint32_t c = 0; c < 8 && data[at + c]; ++c)
            section.name += static_cast<char>(data[at + c]);
        section.virtual_size = read_u32(data, at + 8);
        section.virtual_address = read_u32(data, at + 12);
        section.raw_size = read_u32(data, at + 16);
        section.raw_offset = read_u32(data, at + 20);
        section.characteristics = read_u32(data, at + 36);
        if (section.raw_size && std::uint64_t{section.raw_offset} + section.raw_size > kMaxImage)
            return error(name_ + ": section " + section.name + " lies beyond " +
                         std::to_string(kMaxImage) + " bytes; this is not a launcher image");
        sections_.push_back(section);
    }
    return {};
}

std::uint32_t PeImage::image_end() const {
    std::uint32_t end = size_of_headers();
    for (const SectionHeader& section : sections_)
        if (section.raw_size) end = std::max(end, section.raw_offset + section.raw_size);
    return end;
}

std::uint16_t PeImage::characteristics() const {
    return read_u16(bytes_, pe_offset_ + kCoffHeader + 18);
}
std::uint16_t PeImage::subsystem() const { return read_u16(bytes_, optional_ + 68); }
std::uint16_t PeImage::dll_characteristics() const { return read_u16(bytes_, optional_ + 70); }
std::uint32_t PeImage::file_alignment() const { return read_u32(bytes_, optional_ + 36); }
std::uint32_t PeImage::section_alignment() const { return read_u32(bytes_, optional_ + 32); }
std::uint32_t PeImage::size_of_headers() const { return read_u32(bytes_, optional_ + 60); }
std::uint32_t PeImage::size_of_image() const { return read_u32(bytes_, optional_ + 56); }
std::uint32_t PeImage::size_of_initialized_data() const { return read_u32(bytes_, optional_ + 8); }
std::uint32_t PeImage::checksum() const { return read_u32(bytes_, optional_ + 64); }

std::uint32_t PeImage::first_raw_offset() const {
    std::uint32_t first = image_end();
    for (const SectionHeader& section : sections_)
        if (section.raw_size) first = std::min(first, section.raw_offset);
    return first;
}

DataDirectory PeImage::directory(std::uint32_t index) const {
    const std::uint32_t at = optional_ + kDirectories + 8 * index;
    return {read_u32(bytes_, at), read_u32(bytes_, at + 4)};
}

void PeImage::set_directory(std::uint32_t index, DataDirectory directory) {
    const std::uint32_t at = optional_ + kDirectories + 8 * index;
    write_u32(bytes_, at, directory.rva);
    write_u32(bytes_, at + 4, directory.size);
}

const SectionHeader* PeImage::section_at(std::uint32_t rva) const {
    for (const SectionHeader& section : sections_) {
        const std::uint32_t span = std::max(section.virtual_size, section.raw_size);
        if (rva >= section.virtual_address && rva - section.virtual_address < span) return &section;
    }
    return nullptr;
}

std::optional<std::uint32_t> PeImage::rva_to_offset(std::uint32_t rva) const {
    const SectionHeader* section = section_at(rva);
    if (!section || rva - section->virtual_address >= section->raw_size) return std::nullopt;
    return section->raw_offset + (rva - section->virtual_address);
}

const SectionHeader* PeImage::last_section() const {
    const SectionHeader* last = nullptr;
    for (const SectionHeader& section : sections_)
        if (!last || section.virtual_address > last->virtual_address) last = &section;
    return last;
}

Status PeImage::strip_resources_and_appendix() {
    const DataDirectory resources = directory(pe::kDirectoryResources);
    if (resources.rva != 0) {
        const SectionHeader* holder = section_at(resources.rva);
        const SectionHeader* last = last_section();
        if (!holder || holder != last ||
            (holder->raw_size && holder->raw_offset + holder->raw_size != image_end()))
            return error(name_ +
                         ": its resources are not in its last section, so they cannot be replaced");
        // Close the gap in the section table, keeping the other records whole.
        const std::size_t index = static_cast<std::size_t>(holder - sections_.data());
        const auto table = bytes_.begin() + section_table_;
        const auto table_end = table + sections_.size() * pe::kSectionHeaderSize;
        std::copy(table + (index + 1) * pe::kSectionHeaderSize, table_end,
                  table + index * pe::kSectionHeaderSize);
        std::fill(table_end - pe::kSectionHeaderSize, table_end, 0);
        sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(index));
        write_u16(bytes_, pe_offset_ + kCoffHeader + 2,
                  static_cast<std::uint16_t>(sections_.size()));
        set_directory(pe::kDirectoryResources, {});
        if (sections_.empty()) return error(name_ + ": has no section besides its resources");
    }
    // Certificates and the symbol table live behind the sections; both go
    // with everything else there.
    set_directory(pe::kDirectoryCertificates, {});
    write_u32(bytes_, pe_offset_ + kCoffHeader + 8, 0);
    write_u32(bytes_, pe_offset_ + kCoffHeader + 12, 0);
    bytes_.resize(image_end());
    update_sizes();
    return {};
}

std::uint64_t PeImage::next_section_address() const {
    std::uint64_t end = size_of_headers();
    // An empty section still holds its address: the next one goes past it.
    for (const SectionHeader& section : sections_)
        end = std::max<std::uint64_t>(
            end, std::uint64_t{section.virtual_address} + std::max(section.mapped_size(), 1u));
    return align_up(end, section_alignment());
}

std::uint32_t PeImage::next_section_rva() const {
    return static_cast<std::uint32_t>(next_section_address());
}

Status PeImage::add_section(const std::string& section_name, ByteView raw_data,
                            std::uint32_t virtual_size, std::uint32_t characteristics) {
    const std::uint32_t index = static_cast<std::uint32_t>(sections_.size());
    const std::uint32_t slot = section_table_ + index * pe::kSectionHeaderSize;
    // Bound imports sit in the headers right after the section table; the
    // loader resolves imports without them, so they make way.
    const DataDirectory bound = directory(pe::kDirectoryBoundImports);
    if (bound.rva != 0 && bound.rva < size_of_headers()) {
        std::fill_n(bytes_.begin() + bound.rva,
                    std::min<std::uint32_t>(bound.size, size_of_headers() - bound.rva), 0);
        set_directory(pe::kDirectoryBoundImports, {});
    }
    const std::uint32_t room = std::min(size_of_headers(), first_raw_offset());
    if (slot + pe::kSectionHeaderSize > room ||
        !std::all_of(bytes_.begin() + slot, bytes_.begin() + slot + pe::kSectionHeaderSize,
                     [](std::uint8_t b) { return b == 0; }))
        return error(name_ + ": has no room for another section header (its headers end at " +
                     hex(room) + ")");
    if (raw_data.size() % file_alignment() != 0)
        return error(name_ + ": internal error: section " + section_name + " is not aligned");
    if (next_section_address() + virtual_size > kMaxImage)
        return error(name_ + ": the image would exceed " + std::to_string(kMaxImage) + " bytes");
    SectionHeader section;
    section.name = section_name.substr(0, 8);
    section.virtual_size = virtual_size;
    section.virtual_address = next_section_rva();
    section.raw_size = static_cast<std::uint32_t>(raw_data.size());
    section.raw_offset = static_cast<std::uint32_t>(align_up(bytes_.size(), file_alignment()));
    if (std::uint64_t{section.raw_offset} + section.raw_size > kMaxImage)
        return error(name_ + ": the image would exceed " + std::to_string(kMaxImage) + " bytes");
    section.characteristics = characteristics;
    bytes_.resize(section.raw_offset, 0);
    bytes_.insert(bytes_.end(), raw_data.begin(), raw_data.end());
    sections_.push_back(section);
    write_section_header(index, section);
    write_u16(bytes_, pe_offset_ + kCoffHeader + 2, static_cast<std::uint16_t>(sections_.size()));
    update_sizes();
    return {};
}

void PeImage::write_section_header(std::uint32_t index, const SectionHeader& section) {
    const std::uint32_t at = section_table_ + index * pe::kSectionHeaderSize;
    std::fill_n(bytes_.begin() + at, pe::kSectionHeaderSize, 0);
    std::copy(section.name.begin(), section.name.end(), bytes_.begin() + at);
    write_u32(bytes_, at + 8, section.virtual_size);
    write_u32(bytes_, at + 12, section.virtual_address);
    write_u32(bytes_, at + 16, section.raw_size);
    write_u32(bytes_, at + 20, section.raw_offset);
    write_u32(bytes_, at + 36, section.characteristics);
}

void PeImage::update_sizes() {
    // Both sizes follow from the section table, as a linker computes them.
    std::uint32_t initialized = 0;
    for (const SectionHeader& section : sections_)
        if (section.characteristics & pe::kScnInitializedData) initialized += section.raw_size;
    write_u32(bytes_, optional_ + 8, initialized);
    write_u32(bytes_, optional_ + 56, next_section_rva());
    write_u32(bytes_, optional_ + 64, 0);
}

}  // namespace packer
