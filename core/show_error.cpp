/*
 * Shows the text under whatever caption the shared g_state holds at that moment.
 */
#include "core/show_error.h"

#include "core/launch_state.h"
#include "platform/ui.h"

void show_error(const char* text) {
    platform::message_box(text, g_state.message_title, platform::kMbOk);
}
