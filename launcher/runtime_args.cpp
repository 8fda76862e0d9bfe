#include "launcher/runtime_args.h"

#include "config/config.h"
#include "core/launch_state.h"
#include "core/text.h"

namespace {

int append(const char* value) { return text::append(g_state.runtime_args, value); }

// Appends `item`, after a blank unless the runtime arguments are still
// empty; an empty item adds nothing.
int append_item(const char* item) {
    if (item[0] == '\0') return 1;
    if (g_state.runtime_args[0] != '\0' && !append(" ")) return 0;
    return append(item);
}

// The application's arguments may take the whole command line: more than a
// stack page, so they live with the process.
char g_app_arguments[kAppArgumentsCapacity];

}  // namespace

int build_runtime_args(const char* command_tail) {
    char* app_arguments = g_app_arguments;
    app_arguments[0] = '\0';
    if (read_config_entry(g_state.config_module, CFG_APP_ARGUMENTS, app_arguments,
                          kAppArgumentsCapacity) == ConfigRead::too_long) {
        return 0;
    }
    if (read_config_entry(g_state.config_module, CFG_RUNTIME_OPTIONS, g_state.runtime_args,
                          kRuntimeArgsCapacity) == ConfigRead::too_long) {
        return 0;
    }
    if (!append_item("-jar \"") || !append(g_state.launcher_path) || !append("\"")) return 0;
    if (!append_item(app_arguments)) return 0;
    return append_item(command_tail);
}
