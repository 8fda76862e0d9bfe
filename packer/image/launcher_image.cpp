#include "packer/image/launcher_image.h"

#include <algorithm>
#include <vector>

namespace packer {
namespace {

const LauncherFlavour kFlavours[] = {
    {"gui", pe::kSubsystemGui, "javaw.exe", ByteView(kLauncherImage, kLauncherImage_size)},
    {"console", pe::kSubsystemConsole, "java.exe",
     ByteView(kConsoleLauncherImage, kConsoleLauncherImage_size)},
};

bool holds(ByteView bytes, std::string_view text) {
    // With its NUL: "\bin\java.exe" must not be found as part of a longer name.
    const std::string needle = std::string(text) + '\0';
    return std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end()) != bytes.end();
}

}  // namespace

std::span<const LauncherFlavour> launcher_flavours() { return kFlavours; }

const LauncherFlavour& built_in_flavour(bool console) { return kFlavours[console ? 1 : 0]; }

ImageFlavour flavour_of(const PeImage& image) {
    ImageFlavour found;
    for (const LauncherFlavour& flavour : kFlavours)
        if (image.subsystem() == flavour.subsystem) found.by_subsystem = &flavour;
    // The code and constants: every section but the resources the packer
    // writes, whose texts (a runtime_dir, say) could hold anything.
    const Bytes& bytes = image.bytes();
    std::vector<const LauncherFlavour*> starting;
    for (const LauncherFlavour& flavour : kFlavours) {
        const std::string exe = "\\bin\\" + std::string(flavour.runtime_exe);
        for (const SectionHeader& section : image.sections()) {
            if (section.name == ".rsrc" || section.raw_size == 0 ||
                std::uint64_t{section.raw_offset} + section.raw_size > bytes.size())
                continue;
            if (holds(ByteView(bytes.data() + section.raw_offset, section.raw_size), exe)) {
                starting.push_back(&flavour);
                break;
            }
        }
    }
    if (starting.size() == 1) found.by_runtime_exe = starting.front();
    return found;
}

}  // namespace packer
