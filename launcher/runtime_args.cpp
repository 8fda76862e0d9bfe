#include "launcher/runtime_args.h"

#include "config/config.h"
#include "core/launch_state.h"
#include "core/text.h"
#include "launcher/expand_variables.h"

namespace {

int append(const char* value) { return text::append(g_state.runtime_args, value); }

// Appends a packed text: its variables replaced when the file asks for it.
int append_packed(const char* value) {
    if (g_state.expand_variables) {
        return append_expanded(g_state.runtime_args, kRuntimeArgsCapacity, value);
    }
    return append(value);
}

// Appends `item` with `add`, after a blank unless the runtime arguments are
// still empty; an empty item adds nothing.
int append_item(const char* item, int (*add)(const char*) = append) {
    if (item[0] == '\0') return 1;
    if (g_state.runtime_args[0] != '\0' && !append(" ")) return 0;
    return add(item);
}

// The application's arguments and the runtime options may each take the
// whole command line: more than a stack page, so they live with the process.
char g_app_arguments[kAppArgumentsCapacity];
char g_runtime_options[kRuntimeArgsCapacity];

}  // namespace

int build_runtime_args(const char* command_tail) {
    char* app_arguments = g_app_arguments;
    char* runtime_options = g_runtime_options;
    app_arguments[0] = '\0';
    runtime_options[0] = '\0';
    if (read_config_entry(g_state.config_module, CFG_APP_ARGUMENTS, app_arguments,
                          kAppArgumentsCapacity) == ConfigRead::too_long) {
        return 0;
    }
    if (read_config_entry(g_state.config_module, CFG_RUNTIME_OPTIONS, runtime_options,
                          kRuntimeArgsCapacity) == ConfigRead::too_long) {
        return 0;
    }
    if (!append_packed(runtime_options) || !append_item(g_state.file_options)) return 0;
    // The single instance's folder, where later launches leave their requests.
    if (g_state.instance_folder[0] != '\0' &&
        (!append_item("\"-D" INSTANCE_FOLDER_PROPERTY "=") || !append(g_state.instance_folder) ||
         !append("\""))) {
        return 0;
    }
    if (!append_item("-jar \"") || !append(g_state.launcher_path) || !append("\"")) return 0;
    if (!append_item(app_arguments, append_packed)) return 0;
    return append_item(command_tail);
}
