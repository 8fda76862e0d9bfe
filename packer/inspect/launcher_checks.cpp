#include "packer/inspect/launcher_checks.h"

#include <algorithm>
#include <cstdio>

#include "packer/base/file_io.h"
#include "packer/image/image_safety.h"
#include "packer/image/launcher_image.h"

namespace packer {
namespace {

std::string hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

void check_sections(const PeImage& image, std::vector<std::string>& problems) {
    std::vector<SectionHeader> by_address = image.sections();
    std::sort(by_address.begin(), by_address.end(),
              [](const auto& a, const auto& b) { return a.virtual_address < b.virtual_address; });
    std::uint64_t next_address = align_up(image.size_of_headers(), image.section_alignment());
    std::uint64_t next_raw = image.size_of_headers();
    for (const SectionHeader& section : by_address) {
        const std::string name = "section " + section.name;
        if (section.virtual_address != next_address)
            problems.push_back(name + " starts at address " + hex(section.virtual_address) +
                               ", not at " + hex(next_address) + " right after the one before");
        next_address = align_up(std::uint64_t{section.virtual_address} + section.mapped_size(),
                                image.section_alignment());
        if (section.raw_size == 0) continue;
        if (section.raw_offset % image.file_alignment() ||
            section.raw_size % image.file_alignment())
            problems.push_back(name + " has raw data at " + hex(section.raw_offset) + " of " +
                               hex(section.raw_size) +
                               " bytes, not aligned to the file alignment " +
                               hex(image.file_alignment()));
        if (section.raw_offset < next_raw)
            problems.push_back(
                name +
                " has raw data that overlaps the headers or the section before it in the file");
        next_raw = std::uint64_t{section.raw_offset} + section.raw_size;
    }
    if (image.size_of_image() != next_address)
        problems.push_back("SizeOfImage is " + hex(image.size_of_image()) + ", not " +
                           hex(next_address));
}

}  // namespace

std::vector<std::string> header_problems(const PeImage& image) {
    std::vector<std::string> problems;
    const ImageFlavour flavour = flavour_of(image);
    if (!flavour.by_subsystem)
        problems.push_back("the image is neither a windows gui nor a console program (subsystem " +
                           std::to_string(image.subsystem()) + ")");
    else if (flavour.by_runtime_exe && flavour.by_runtime_exe != flavour.by_subsystem)
        problems.push_back("the image is a " + std::string(flavour.by_subsystem->name) +
                           " program, but its launcher starts " +
                           std::string(flavour.by_runtime_exe->runtime_exe) + " as the " +
                           std::string(flavour.by_runtime_exe->name) + " launcher does");
    if (image.section_table_offset() + image.sections().size() * pe::kSectionHeaderSize >
        image.size_of_headers())
        problems.push_back("the section table runs past SizeOfHeaders");
    check_sections(image, problems);
    std::uint32_t initialized = 0;
    for (const SectionHeader& section : image.sections())
        if (section.characteristics & pe::kScnInitializedData) initialized += section.raw_size;
    if (image.size_of_initialized_data() != initialized)
        problems.push_back("SizeOfInitializedData is " + hex(image.size_of_initialized_data()) +
                           ", not " + hex(initialized));

    const SectionHeader* last = image.last_section();
    const DataDirectory resources = image.directory(pe::kDirectoryResources);
    if (!last || last->name != ".rsrc") problems.push_back("the last section is not .rsrc");
    if (last && (last->raw_size == 0 || last->raw_offset + last->raw_size != image.image_end()))
        problems.push_back("the last section by address is not the last one in the file");
    // A missing directory, or one that starts no section, is told with the resources.
    const SectionHeader* holder = resources.rva ? image.section_at(resources.rva) : nullptr;
    const bool starts_section = holder && holder->virtual_address == resources.rva;
    if (starts_section && holder != last)
        problems.push_back("the resources are not in the last section");
    else if (starts_section && resources.size > holder->mapped_size())
        problems.push_back("the resource directory's size runs past its section");
    return problems;
}

std::vector<std::string> launcher_problems(const LauncherFile& file) {
    std::vector<std::string> problems = header_problems(file.image);
    if (file.resources) {
        std::vector<std::string> layout =
            resource_layout_problems(*file.resources, file.resource_raw);
        problems.insert(problems.end(), layout.begin(), layout.end());
    }
    const std::vector<std::string>& items = file.report.resources.item_problems;
    problems.insert(problems.end(), items.begin(), items.end());
    problems.insert(problems.end(), file.report.warnings.begin(), file.report.warnings.end());
    const std::vector<std::string>& signature = file.report.signature.problems;
    problems.insert(problems.end(), signature.begin(), signature.end());
    std::vector<std::string> safety = image_safety_problems(file.image);
    problems.insert(problems.end(), safety.begin(), safety.end());
    return problems;
}

}  // namespace packer
