// The launcher images built with this packer, embedded at build time, and
// how a launcher file's flavour is told from its image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "packer/base/le_bytes.h"
#include "packer/image/pe_image.h"

extern const std::uint8_t kLauncherImage[];
extern const std::size_t kLauncherImage_size;
extern const std::uint8_t kConsoleLauncherImage[];
extern const std::size_t kConsoleLauncherImage_size;

namespace packer {

// One flavour of the launcher: its name, the subsystem its image carries,
// the runtime executable it starts (its code holds "\bin\<exe>" and a NUL)
// and the built-in image.
struct LauncherFlavour {
    std::string_view name;  // "gui", "console"
    std::uint16_t subsystem;
    std::string_view runtime_exe;  // "javaw.exe", "java.exe"
    ByteView image;
};

// GUI first.
std::span<const LauncherFlavour> launcher_flavours();
const LauncherFlavour& built_in_flavour(bool console);

// What an image says about its flavour: the one its subsystem names, and
// the runtime executable its code starts when exactly one flavour's is
// found in it.
struct ImageFlavour {
    const LauncherFlavour* by_subsystem = nullptr;
    const LauncherFlavour* by_runtime_exe = nullptr;
};
ImageFlavour flavour_of(const PeImage& image);

}  // namespace packer
