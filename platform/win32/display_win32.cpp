#include <windows.h>
#include <shellscalingapi.h>

#include "platform/display.h"
#include "platform/win32/lazy_imports.h"

namespace platform {

// user32 and gdi32 are loaded when first needed, shcore and the awareness
// call looked up then: every function here fails as its comment says when
// they cannot be.

intptr_t set_thread_dpi_awareness(intptr_t context) {
    auto call = LAZY(SetThreadDpiAwarenessContext);
    if (!call) return 0;
    return reinterpret_cast<intptr_t>(call(reinterpret_cast<DPI_AWARENESS_CONTEXT>(context)));
}

uint32_t primary_monitor_dpi() {
    auto monitor_from_point = LAZY(MonitorFromPoint);
    auto dpi_for_monitor = LAZY(GetDpiForMonitor);
    if (!monitor_from_point || !dpi_for_monitor) return 0;
    UINT dpi_x;
    UINT dpi_y;
    const HMONITOR monitor = monitor_from_point(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    return dpi_for_monitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y) == S_OK ? dpi_x : 0;
}

// The screen's device context is asked for once per call; a null one (no
// display) makes GetDeviceCaps give 0, and the calls given it fail.
uint32_t system_dpi() {
    void* const* user = lazy::slots<lazy::kUser32>();
    void* const* gdi = lazy::slots<lazy::kGdi32>();
    if (!user || !gdi) return 0;
    const HDC screen = LAZY_SLOT(user, GetDC)(nullptr);
    const int dpi = LAZY_SLOT(gdi, GetDeviceCaps)(screen, LOGPIXELSX);
    LAZY_SLOT(user, ReleaseDC)(nullptr, screen);
    return static_cast<uint32_t>(dpi);
}

int get_bitmap_size(ImageHandle bitmap, Size* size) {
    auto get_object = LAZY(GetObjectA);
    BITMAP info;
    if (!get_object || get_object(bitmap, sizeof info, &info) != sizeof info) return 0;
    size->width = info.bmWidth;
    size->height = info.bmHeight;
    return 1;
}

ImageHandle stretch_bitmap(ImageHandle source, Size from, Size to) {
    void* const* user = lazy::slots<lazy::kUser32>();
    void* const* gdi = lazy::slots<lazy::kGdi32>();
    if (!user || !gdi) return nullptr;
    const HDC screen = LAZY_SLOT(user, GetDC)(nullptr);
    if (screen == nullptr) return nullptr;
    auto select = LAZY_SLOT(gdi, SelectObject);
    auto delete_dc = LAZY_SLOT(gdi, DeleteDC);
    const HBITMAP target = LAZY_SLOT(gdi, CreateCompatibleBitmap)(screen, to.width, to.height);
    const HDC from_dc = LAZY_SLOT(gdi, CreateCompatibleDC)(screen);
    const HDC to_dc = LAZY_SLOT(gdi, CreateCompatibleDC)(screen);
    LAZY_SLOT(user, ReleaseDC)(nullptr, screen);
    // Every call given a null handle fails and changes nothing, so only the
    // drawing needs to know that each step before it went well.
    const HGDIOBJ from_before = select(from_dc, source);
    const HGDIOBJ to_before = select(to_dc, target);
    // No brush takes part in a copy, so the brush origin that HALFTONE
    // wants set for patterns does not matter.
    LAZY_SLOT(gdi, SetStretchBltMode)(to_dc, HALFTONE);
    const bool drawn = from_before != nullptr && to_before != nullptr &&
                       LAZY_SLOT(gdi, StretchBlt)(to_dc, 0, 0, to.width, to.height, from_dc, 0, 0,
                                                  from.width, from.height, SRCCOPY);
    // Each bitmap out of its DC again, so that it can be shown or deleted.
    select(from_dc, from_before);
    select(to_dc, to_before);
    delete_dc(from_dc);
    delete_dc(to_dc);
    LAZY_SLOT(gdi, DeleteObject)(drawn ? static_cast<HGDIOBJ>(source) : target);
    return drawn ? target : nullptr;
}

}  // namespace platform
