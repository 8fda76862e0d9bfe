#include "launcher/runtime_args.h"

#include "config/config.h"
#include "core/launch_state.h"
#include "core/text.h"

int build_runtime_args(const char* command_tail) {
    char app_arguments[kAppArgumentsCapacity];
    text::fill(app_arguments, 0, sizeof app_arguments);
    if (read_config_entry(g_state.config_module, CFG_APP_ARGUMENTS, app_arguments,
                          sizeof app_arguments) == ConfigRead::too_long) {
        return 0;
    }
    char* args = g_state.runtime_args;
    if (read_config_entry(g_state.config_module, CFG_RUNTIME_OPTIONS, args, kRuntimeArgsCapacity) ==
        ConfigRead::too_long) {
        return 0;
    }
    if (args[0] != '\0' && !text::append(g_state.runtime_args, " ")) return 0;
    if (!text::append(g_state.runtime_args, "-jar \"") ||
        !text::append(g_state.runtime_args, g_state.launcher_path) ||
        !text::append(g_state.runtime_args, "\"")) {
        return 0;
    }
    if (app_arguments[0] != '\0' &&
        (!text::append(g_state.runtime_args, " ") ||
         !text::append(g_state.runtime_args, app_arguments))) {
        return 0;
    }
    if (command_tail[0] != '\0' &&
        (!text::append(g_state.runtime_args, " ") ||
         !text::append(g_state.runtime_args, command_tail))) {
        return 0;
    }
    return 1;
}
