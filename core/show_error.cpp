/*
 * Logs a failure with the system's last error code, then has the flavour report it.
 */
#include "core/show_error.h"

#include "core/flavour.h"
#include "core/decision_log.h"
#include "core/launch_state.h"
#include "core/text.h"
#include "platform/process.h"
#include "platform/ui.h"

void show_error(const char* text) {
    // The code first: the log's own calls could change it.
    const uint32_t code = g_state.log_file != nullptr ? platform::get_last_error() : 0;
    log_text("failure: ");
    log_on_one_line(text);
    log_text(" (last system error ");
    log_number(code);
    log_line(")", "");
    // Last, since a message box would hold up the log until closed.
    flavour().report(text);
}

void show_error_with(const char* first, const char* second) {
    char message[kMessageCapacity];
    text::copy(message, first);
    // When the whole does not fit, append writes nothing and `first` stands alone.
    text::append(message, second);
    show_error(message);
}

void show_message_box(const char* text) {
    platform::message_box(text, g_state.message_title, platform::kMbOk);
}
