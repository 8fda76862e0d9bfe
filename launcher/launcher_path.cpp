#include "launcher/launcher_path.h"

#include "core/launch_state.h"
#include "core/path.h"
#include "platform/process.h"

int32_t get_launcher_path(char* destination) {
    platform::ModuleHandle module = platform::get_main_module();
    const uint32_t length =
        module == nullptr ? 0 : platform::get_module_file_name(module, destination, kPathCapacity);
    int32_t last_backslash = -1;
    // A result of the whole capacity means the path did not fit and was cut;
    // a path longer than Windows takes would fail in every use.
    if (length > 0 && length < kPathCapacity && path::fits(destination)) {
        for (uint32_t i = 0; i < length; ++i) {
            if (destination[i] == '\\') last_backslash = static_cast<int32_t>(i);
        }
    }
    if (last_backslash < 0) destination[0] = '\0';
    return last_backslash;
}
