#include "launcher/working_dir.h"

#include "config/config.h"
#include "core/launch_state.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/show_error.h"
#include "core/text.h"
#include "launcher/expand_variables.h"
#include "platform/files.h"

int settle_working_dir() {
    LaunchState& state = launch_state();
    char given[kPathCapacity];
    given[0] = '\0';
    const ConfigRead read =
        read_config_entry(state.config_module, CFG_WORKING_DIR, given, sizeof given);
    // An entry too long for the launcher (the packer stores none) names no
    // folder that can be found.
    const int launcher_folder =
        read == ConfigRead::missing ? load_config_flag(state.config_module, CFG_CHANGE_DIR)
                                    : text::compare(given, "launcher") == 0;
    if (launcher_folder) {
        text::append_bytes(state.working_dir, kPathCapacity, state.launcher_path,
                           static_cast<uint32_t>(state.last_backslash));
        return 1;
    }
    if (read == ConfigRead::missing || text::compare(given, "keep") == 0) return 1;
    // A folder longer than a path Windows takes cannot be entered either.
    const int fits = (state.expand_variables
                          ? append_expanded(state.working_dir, kPathCapacity, given)
                          : text::copy(state.working_dir, given)) &&
                     path::fits(state.working_dir);
    const uint32_t attributes = platform::get_file_attributes(state.working_dir);
    if (fits && attributes != platform::kInvalidFileAttributes &&
        (attributes & platform::kFileAttributeDirectory)) {
        return 1;
    }
    char message[kMessageCapacity];
    text::copy(message, kWorkingDirMissing);
    text::append(message, fits ? state.working_dir : given);
    show_error(message);
    return 0;
}
