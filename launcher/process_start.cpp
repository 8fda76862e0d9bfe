/*
 * Frames WinMain with the process's set-up and end: launch state is reset before the tail and show
 * state are derived, and WinMain's status becomes the exit code.
 */
#include "launcher/process_start.h"

#include "core/launch_state.h"
#include "launcher/command_tail.h"
#include "launcher/launch_sequence.h"
#include "platform/process.h"

int show_state_of(const platform::StartupInfo& info) {
    if (info.flags & platform::kStartfUseShowWindow) return info.show_window;
    return platform::kSwShowDefault;
}

void process_start() {
    // Before anything can load a library: none from the launcher's folder.
    platform::restrict_library_search();
    reset_launch_state();
    const char* tail = command_tail(platform::get_command_line());
    platform::StartupInfo info{};
    platform::get_startup_info(&info);
    const int32_t status = WinMain(platform::get_main_module(), nullptr, tail, show_state_of(info));
    // The cast keeps the bits, so a status of -1 would end the process with 0xFFFFFFFF.
    platform::exit_process(static_cast<uint32_t>(status));
}
