// Which stored splash image the display gets, and at which size.
//
// The images are drawn for 100, 150 and 200 % (config/splash_scales.def);
// the display's scale is its DPI over 96. A display between or beyond them
// gets the nearest image scaled smoothly, taken from above where there is
// one: scaling down loses less than scaling up.
#pragma once

#include "platform/display.h"
#include "platform/types.h"

enum : uint32_t {
    // The DPI that the 100 % image is drawn for.
    kBaseDpi = 96,
    // Readings outside this range are not taken as the display's: the splash
    // is then shown as at 96. Windows itself goes from 100 to 500 %.
    kMinDisplayDpi = 96,
    kMaxDisplayDpi = 960,
};
// A bitmap longer than this on a side is shown as it is stored, never
// scaled; with the DPI's bound it keeps the size arithmetic in 32 bits.
enum : int32_t { kMaxScaledSide = 16384 };

struct SplashScale {
    uint16_t id;   // the bitmap's resource id
    uint16_t dpi;  // the DPI it is drawn for
};

// The images the launcher's file holds, one bit per scale in the order of
// splash_scales.def; the 100 % one is always counted (without it there is
// no splash).
uint32_t stored_splash_scales();

// The stored image for a display of `dpi`: the one drawn for it; else the
// smallest drawn for more; else the largest.
SplashScale pick_splash_scale(uint32_t stored, uint32_t dpi);

// The DPI the splash window is drawn at, in the thread's DPI awareness: the
// primary monitor's where the system can tell it, else the system's.
uint32_t display_dpi();

// A side of `length` pixels drawn for `image_dpi`, for `dpi`: rounded to the
// nearest pixel, at least 1.
int32_t scaled_length(int32_t length, uint32_t dpi, uint32_t image_dpi);

// The picked image, loaded and, when it is drawn for another DPI, scaled to
// `dpi`; shown as stored when it cannot be scaled. Null when it cannot be
// loaded.
platform::ImageHandle load_splash_image(platform::ModuleHandle instance, uint32_t stored,
                                        uint32_t dpi);
