// The launcher image built with this packer, embedded at build time.
#pragma once

#include <cstddef>
#include <cstdint>

extern const std::uint8_t kLauncherImage[];
extern const std::size_t kLauncherImage_size;
