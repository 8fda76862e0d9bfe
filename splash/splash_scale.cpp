#include "splash/splash_scale.h"

#include "config/config_ids.h"
#include "platform/resources.h"

namespace {

constexpr SplashScale kScales[] = {
#define SPLASH_SCALE(id, name, percent, key) {id, kBaseDpi * (percent) / 100},
#include "config/splash_scales.def"
#undef SPLASH_SCALE
};
constexpr uint32_t kScaleCount = sizeof kScales / sizeof kScales[0];

constexpr bool ascending() {
    for (uint32_t i = 1; i < kScaleCount; ++i) {
        if (kScales[i].dpi <= kScales[i - 1].dpi) return false;
    }
    return kScales[0].dpi == kBaseDpi;
}
static_assert(ascending(), "the scales start at 100 % and rise");
// No image is drawn for more than twice the lowest display DPI, so that a
// scaled side keeps at least a pixel; and a side times a DPI, doubled for
// the rounding, stays within 31 bits.
static_assert(kScales[kScaleCount - 1].dpi <= 2 * kMinDisplayDpi, "a scaled side may round to 0");
static_assert(2ull * kMaxScaledSide * kMaxDisplayDpi + 2 * kMaxDisplayDpi < (1ull << 31),
              "the size arithmetic needs more than 32 bits");

}  // namespace

uint32_t stored_splash_scales() {
    uint32_t stored = 1;
    for (uint32_t i = 1; i < kScaleCount; ++i) {
        if (platform::find_resource(nullptr, platform::kRtBitmap, kScales[i].id,
                                    platform::kLanguageNeutralDefault) != nullptr) {
            stored |= 1u << i;
        }
    }
    return stored;
}

// Out of line and one scale at a time: smaller than the loop unrolled.
__attribute__((noinline)) SplashScale pick_splash_scale(uint32_t stored, uint32_t dpi) {
    const SplashScale* largest = kScales;
    for (const SplashScale* scale = kScales; scale != kScales + kScaleCount; ++scale, stored >>= 1) {
        if ((stored & 1) == 0) continue;
        largest = scale;
        if (scale->dpi >= dpi) break;
    }
    return *largest;
}

uint32_t display_dpi() {
    uint32_t dpi = platform::primary_monitor_dpi();
    if (dpi == 0) dpi = platform::system_dpi();
    return dpi >= kMinDisplayDpi && dpi <= kMaxDisplayDpi ? dpi : kBaseDpi;
}

int32_t scaled_length(int32_t length, uint32_t dpi, uint32_t image_dpi) {
    return static_cast<int32_t>((static_cast<uint32_t>(length) * dpi + image_dpi / 2) / image_dpi);
}

platform::ImageHandle load_splash_image(platform::ModuleHandle instance, uint32_t stored,
                                        uint32_t dpi) {
    const SplashScale scale = pick_splash_scale(stored, dpi);
    platform::ImageHandle image = platform::load_image(instance, scale.id, platform::kImageBitmap,
                                                       0, 0, platform::kLrDefaultSize);
    if (image == nullptr || scale.dpi == dpi) return image;
    platform::Size from{};
    // 1 to kMaxScaledSide on each side, in one comparison each.
    if (!platform::get_bitmap_size(image, &from) ||
        static_cast<uint32_t>(from.width - 1) >= kMaxScaledSide ||
        static_cast<uint32_t>(from.height - 1) >= kMaxScaledSide) {
        return image;
    }
    const platform::Size to{scaled_length(from.width, dpi, scale.dpi),
                            scaled_length(from.height, dpi, scale.dpi)};
    platform::ImageHandle scaled = platform::stretch_bitmap(image, from, to);
    return scaled != nullptr ? scaled : image;
}
