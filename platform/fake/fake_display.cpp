// The fake display operations of platform/display.h.
#include "platform/fake/fake_display.h"

#include <string>

#include "platform/fake/fake_ui.h"

namespace fake {

namespace {

// The function-local static is built on first use, so the world exists even for code that runs
// before main. A reset assigns into this same object, so references from display() stay valid.
DisplayWorld& world() {
    static DisplayWorld instance;
    return instance;
}

std::string size_text(platform::Size size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

}  // namespace

// The awareness is looked up at the moment of the call. With system_dpi 120 and own 144, an
// unaware thread gets 96, a system-aware one 120 and a per-monitor one 144.
uint32_t DisplayWorld::seen(uint32_t own) const {
    switch (awareness()) {
        case platform::kDpiAwarenessUnaware:
            return 96;
        case platform::kDpiAwarenessSystemAware:
            return system_dpi;
        default:
            return own;
    }
}

DisplayWorld& display() { return world(); }

void reset_display() { world() = DisplayWorld{}; }

}  // namespace fake

namespace platform {

intptr_t set_thread_dpi_awareness(intptr_t context) {
    const bool fail =
        fake::enter("set_thread_dpi_awareness", std::to_string(static_cast<long long>(context)));
    fake::DisplayWorld& world = fake::display();
    const bool known = context == kDpiAwarenessUnaware || context == kDpiAwarenessSystemAware ||
                       context == kDpiAwarenessPerMonitor;
    if (fail || !world.has_thread_awareness || !known) return 0;
    // Read before the assignment, since awareness() would give the new context afterwards. While
    // the thread has none of its own, the process's awareness is returned.
    const intptr_t before = world.awareness();
    world.thread_awareness = context;
    return before;
}

uint32_t primary_monitor_dpi() {
    const bool fail = fake::enter("primary_monitor_dpi", "");
    const fake::DisplayWorld& world = fake::display();
    if (fail || !world.has_monitor_dpi) return 0;
    return world.seen(world.monitor_dpi);
}

uint32_t system_dpi() {
    if (fake::enter("system_dpi", "")) return 0;
    const fake::DisplayWorld& world = fake::display();
    // The system DPI is the primary monitor's as the session began.
    return world.seen(world.system_dpi);
}

int get_bitmap_size(ImageHandle bitmap, Size* size) {
    const bool fail =
        fake::enter("get_bitmap_size", fake::hex(reinterpret_cast<uintptr_t>(bitmap)));
    // A handle without a recorded size counts as a failure and leaves *size untouched.
    auto found = fake::ui().image_sizes.find(bitmap);
    if (fail || found == fake::ui().image_sizes.end()) return 0;
    *size = {found->second.width, found->second.height};
    return 1;
}

ImageHandle stretch_bitmap(ImageHandle source, Size from, Size to) {
    const bool fail =
        fake::enter("stretch_bitmap", fake::hex(reinterpret_cast<uintptr_t>(source)) + " " +
                                          fake::size_text(from) + " " + fake::size_text(to));
    fake::DisplayWorld& world = fake::display();
    // This comes before any change, so a refused stretch records nothing and the source is not
    // listed as deleted.
    if (fail || world.stretch_fails || to.width <= 0 || to.height <= 0) return nullptr;
    void* result = fake::new_handle();
    // Recording the size lets get_bitmap_size answer for the new handle, which can then be
    // stretched again.
    fake::ui().image_sizes[result] = {to.width, to.height};
    world.stretches.push_back({source, from, to, result});
    world.deleted.push_back(source);
    return result;
}

}  // namespace platform
