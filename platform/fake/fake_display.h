// The fake display: the primary monitor's DPI and the system's, what of
// them the thread's DPI awareness lets it see, and bitmaps drawn again at
// another size.
//
// As on Windows, a reading depends on the awareness the thread has when it
// reads: unaware sees 96, system-aware the system DPI, per-monitor aware
// the monitor's own. The thread starts with the process's awareness (what
// its manifest declares).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display.h"
#include "platform/fake/fake_world.h"

namespace fake {

// One stretch_bitmap call that made a bitmap.
struct Stretch {
    void* source;
    platform::Size from;
    platform::Size to;
    void* result;
};

struct DisplayWorld {
    uint32_t monitor_dpi = 96;  // the primary monitor's own
    uint32_t system_dpi = 96;   // the DPI of the session's start
    intptr_t process_awareness = platform::kDpiAwarenessUnaware;
    // The thread's own context, 0 while it has the process's.
    intptr_t thread_awareness = 0;
    // Which calls the system has: SetThreadDpiAwarenessContext (Windows 10
    // 1607 on) and shcore's GetDpiForMonitor (Windows 8.1 on).
    bool has_thread_awareness = true;
    bool has_monitor_dpi = true;
    // stretch_bitmap fails (null) when set, as when the memory runs out.
    bool stretch_fails = false;
    std::vector<Stretch> stretches;
    std::vector<void*> deleted;  // bitmaps deleted by a stretch

    // The awareness the thread has now.
    intptr_t awareness() const { return thread_awareness != 0 ? thread_awareness : process_awareness; }
    // A DPI as the thread sees it now.
    uint32_t seen(uint32_t own) const;
};

DisplayWorld& display();

}  // namespace fake
