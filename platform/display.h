// The display's scale: the thread's DPI awareness, the DPI of the primary
// monitor and of the system, and bitmaps drawn again at another size.
#pragma once

#include "platform/types.h"

namespace platform {

// The DPI awareness contexts the logic names (DPI_AWARENESS_CONTEXT's
// pseudo handles).
enum : intptr_t {
    kDpiAwarenessUnaware = -1,
    kDpiAwarenessSystemAware = -2,
    kDpiAwarenessPerMonitor = -3,
};

struct Size {
    int32_t width;
    int32_t height;
};

// SetThreadDpiAwarenessContext, looked up when called (Windows 10 1607 on):
// the thread's context before, to set again later; 0 when the system lacks
// the call or refuses the context. A window takes the context of the thread
// that creates it, for good.
intptr_t set_thread_dpi_awareness(intptr_t context);
// The effective DPI of the primary monitor (the one that holds the screen's
// origin) by GetDpiForMonitor from shcore.dll, looked up when called
// (Windows 8.1 on). It is what the calling thread's DPI awareness sees: 96
// when unaware, the system DPI when system-aware. 0 when the system lacks
// the call or it fails.
uint32_t primary_monitor_dpi();
// GetDeviceCaps(LOGPIXELSX) of the screen: the system DPI as the thread's
// awareness sees it; 0 on failure.
uint32_t system_dpi();
// GetObjectA on a bitmap: its width and height. 0 on failure.
int get_bitmap_size(ImageHandle bitmap, Size* size);
// A new bitmap of `to` drawn from all of `source` (of size `from`) by
// StretchBlt in HALFTONE mode, which averages the pixels each one covers;
// the source is deleted then. Null on failure, the source kept.
ImageHandle stretch_bitmap(ImageHandle source, Size from, Size to);

}  // namespace platform
