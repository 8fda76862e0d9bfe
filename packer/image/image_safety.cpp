#include "packer/image/image_safety.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace packer {
namespace {

constexpr std::array<std::string_view, 4> kAllowedLibraries = {"kernel32.dll", "user32.dll",
                                                               "advapi32.dll", "shell32.dll"};
constexpr std::uint32_t kImportDescriptor = 20;
constexpr std::uint32_t kDelayDescriptor = 32;
constexpr std::uint32_t kMaxDescriptors = 1024;

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::optional<std::string> string_at(const PeImage& image, std::uint32_t rva) {
    const std::optional<std::uint32_t> offset = image.rva_to_offset(rva);
    if (!offset) return std::nullopt;
    const Bytes& bytes = image.bytes();
    std::string text;
    for (std::uint32_t at = *offset; at < bytes.size() && text.size() < 256; ++at) {
        if (bytes[at] == 0) return text;
        text += static_cast<char>(bytes[at]);
    }
    return std::nullopt;
}

// Walks a table of fixed-size descriptors ending in one whose name is 0.
void read_table(const PeImage& image, std::uint32_t directory, std::uint32_t size,
                std::uint32_t name_field, const char* what, std::vector<std::string>& names,
                std::vector<std::string>& problems) {
    const DataDirectory table = image.directory(directory);
    if (table.rva == 0) return;
    for (std::uint32_t i = 0; i < kMaxDescriptors; ++i) {
        const std::optional<std::uint32_t> offset = image.rva_to_offset(table.rva + i * size);
        if (!offset || std::uint64_t{*offset} + size > image.bytes().size()) {
            problems.push_back(std::string("the ") + what + " table runs outside the image");
            return;
        }
        const std::uint32_t name_rva = read_u32(image.bytes(), *offset + name_field);
        if (name_rva == 0) return;
        const std::optional<std::string> name = string_at(image, name_rva);
        if (!name) {
            problems.push_back(std::string("an entry of the ") + what + " table names no library");
            return;
        }
        names.push_back(*name);
    }
    problems.push_back(std::string("the ") + what + " table has no end");
}

}  // namespace

std::vector<std::string> imported_libraries(const PeImage& image,
                                            std::vector<std::string>& problems) {
    std::vector<std::string> names;
    read_table(image, pe::kDirectoryImports, kImportDescriptor, 12, "import", names, problems);
    read_table(image, pe::kDirectoryDelayImports, kDelayDescriptor, 4, "delay-import", names,
               problems);
    return names;
}

std::vector<std::string> image_safety_problems(const PeImage& image) {
    std::vector<std::string> problems;
    const std::uint16_t dll = image.dll_characteristics();
    if (!(dll & pe::kDllDynamicBase))
        problems.push_back("the image does not ask for address-space randomisation (dynamic base)");
    if (!(dll & pe::kDllNxCompat))
        problems.push_back("the image does not ask for data execution prevention (nx compatible)");
    if ((dll & pe::kDllDynamicBase) && ((image.characteristics() & pe::kFileRelocsStripped) ||
                                        image.directory(pe::kDirectoryRelocations).rva == 0))
        problems.push_back(
            "the image has no relocations, so it cannot be moved to a random address");
    for (const SectionHeader& section : image.sections())
        if ((section.characteristics & pe::kScnWrite) &&
            (section.characteristics & pe::kScnExecute))
            problems.push_back("section " + section.name + " is both writable and executable");
    for (const std::string& name : imported_libraries(image, problems))
        if (std::find(kAllowedLibraries.begin(), kAllowedLibraries.end(), lower(name)) ==
            kAllowedLibraries.end())
            problems.push_back("the image imports from " + name +
                               "; only kernel32, user32, advapi32 and shell32 are allowed");
    return problems;
}

}  // namespace packer
