// The splash images the packer stores, one per display scale
// (config/splash_scales.def): the bitmap id the launcher loads, the scale,
// and the key that names the image's file.
#pragma once

#include <cstdint>
#include <string_view>

#include "config/config_ids.h"

namespace packer {

struct SplashScale {
    std::uint16_t id;
    std::uint16_t percent;
    std::string_view key;
};

inline constexpr SplashScale kSplashScales[] = {
#define SPLASH_SCALE(id, name, percent, key) {id, percent, key},
#include "config/splash_scales.def"
#undef SPLASH_SCALE
};

// The 100 % image, which the others are measured against.
inline constexpr const SplashScale& kBaseSplash = kSplashScales[0];

inline constexpr const SplashScale* splash_scale_by_id(std::uint16_t id) {
    for (const SplashScale& scale : kSplashScales)
        if (scale.id == id) return &scale;
    return nullptr;
}

}  // namespace packer
