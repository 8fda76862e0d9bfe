// A PE32 (x86) image held in memory: its headers parsed, its sections
// listed, and the few edits the packer makes (drop the old resources and
// whatever follows the last section, add a section, patch the headers).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "packer/base/file_io.h"
#include "packer/base/le_bytes.h"
#include "packer/base/result.h"

namespace packer {

namespace pe {
constexpr std::uint32_t kSectionHeaderSize = 40;
constexpr std::uint32_t kDirectoryImports = 1;
constexpr std::uint32_t kDirectoryResources = 2;
constexpr std::uint32_t kDirectoryCertificates = 4;
constexpr std::uint32_t kDirectoryRelocations = 5;
constexpr std::uint32_t kDirectoryBoundImports = 11;
constexpr std::uint32_t kDirectoryDelayImports = 13;
constexpr std::uint32_t kScnCode = 0x00000020;
constexpr std::uint32_t kScnInitializedData = 0x00000040;
constexpr std::uint32_t kScnExecute = 0x20000000;
constexpr std::uint32_t kScnRead = 0x40000000;
constexpr std::uint32_t kScnWrite = 0x80000000;
constexpr std::uint16_t kFileRelocsStripped = 0x0001;
constexpr std::uint16_t kFileDll = 0x2000;
constexpr std::uint16_t kDllDynamicBase = 0x0040;
constexpr std::uint16_t kDllNxCompat = 0x0100;
constexpr std::uint16_t kSubsystemGui = 2;
constexpr std::uint16_t kSubsystemConsole = 3;
}  // namespace pe

struct SectionHeader {
    std::string name;
    std::uint32_t virtual_size = 0;
    std::uint32_t virtual_address = 0;
    std::uint32_t raw_size = 0;
    std::uint32_t raw_offset = 0;
    std::uint32_t characteristics = 0;

    // The size the loader maps: the virtual size, or the raw size when that is 0.
    std::uint32_t mapped_size() const { return virtual_size ? virtual_size : raw_size; }
};

struct DataDirectory {
    std::uint32_t rva = 0;
    std::uint32_t size = 0;
};

class PeImage {
   public:
    // Parses an image; `bytes` may run past the last section (an appended
    // archive), and image_end() tells where the image itself stops.
    static Result<PeImage> parse(Bytes bytes, std::string name);
    // Reads only the image part of a file, however large its appended data.
    static Result<PeImage> read(InputFile& file);

    const std::string& name() const { return name_; }
    const Bytes& bytes() const { return bytes_; }
    const std::vector<SectionHeader>& sections() const { return sections_; }
    // One past the last byte of the last section's raw data (or of the headers).
    std::uint32_t image_end() const;

    std::uint16_t characteristics() const;
    std::uint16_t subsystem() const;
    std::uint16_t dll_characteristics() const;
    std::uint32_t file_alignment() const;
    std::uint32_t section_alignment() const;
    std::uint32_t size_of_headers() const;
    std::uint32_t size_of_image() const;
    std::uint32_t size_of_initialized_data() const;
    std::uint32_t checksum() const;
    std::uint32_t checksum_offset() const { return optional_ + 64; }
    std::uint32_t section_table_offset() const { return section_table_; }
    std::uint32_t first_raw_offset() const;
    DataDirectory directory(std::uint32_t index) const;
    // The section holding `rva`, or nothing.
    const SectionHeader* section_at(std::uint32_t rva) const;
    // The file offset of `rva` when it lies in some section's raw data.
    std::optional<std::uint32_t> rva_to_offset(std::uint32_t rva) const;
    // The section that begins at the highest address, which must also be
    // the one whose raw data comes last in the file.
    const SectionHeader* last_section() const;

    // Drops the resource section (when it is the last one), the certificate
    // table, the symbol table and every byte after the last section.
    Status strip_resources_and_appendix();
    // The address the next section will get.
    std::uint32_t next_section_rva() const;
    std::uint64_t next_section_address() const;
    // Appends a section whose raw data is already a multiple of the file
    // alignment, and patches the section count, SizeOfImage,
    // SizeOfInitializedData and the checksum (0).
    Status add_section(const std::string& section_name, ByteView raw_data,
                       std::uint32_t virtual_size, std::uint32_t characteristics);
    void set_directory(std::uint32_t index, DataDirectory directory);
    void set_checksum(std::uint32_t checksum) { write_u32(bytes_, checksum_offset(), checksum); }

   private:
    PeImage() = default;
    Status parse_headers();
    void write_section_header(std::uint32_t index, const SectionHeader& section);
    void update_sizes();

    Bytes bytes_;
    std::string name_;
    std::uint32_t pe_offset_ = 0;
    std::uint32_t optional_ = 0;
    std::uint32_t section_table_ = 0;
    std::uint32_t directory_count_ = 0;
    std::vector<SectionHeader> sections_;
};

}  // namespace packer
