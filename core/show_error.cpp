#include "core/show_error.h"

#include "core/flavour.h"
#include "core/launch_state.h"
#include "platform/ui.h"

void show_error(const char* text) { flavour().report(text); }

void show_message_box(const char* text) {
    platform::message_box(text, g_state.message_title, platform::kMbOk);
}
