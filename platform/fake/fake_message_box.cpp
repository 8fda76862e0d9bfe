// The fake message box (message_box of platform/ui.h). The rest of the user
// interface is faked in fake_ui.cpp.
#include "platform/fake/fake_message_box.h"

#include "platform/ui.h"

namespace fake {

MessageBoxWorld& message_boxes() {
    static MessageBoxWorld instance;
    return instance;
}

void reset_message_box() { message_boxes() = MessageBoxWorld{}; }

}  // namespace fake

namespace platform {

int message_box(const char* text, const char* caption, uint32_t style) {
    fake::MessageBoxCall call{caption == nullptr ? "(null)" : caption,
                              text == nullptr ? "(null)" : text, style};
    const bool fail =
        fake::enter("message_box", "[" + call.caption + "] " + call.text + " " + fake::hex(style));
    if (fail) {
        fake::set_last_error(fake::injected_error());
        return 0;
    }
    fake::message_boxes().shown.push_back(call);
    // A copy: the script may replace itself while it runs.
    auto script = fake::message_boxes().while_open;
    return script ? script(call) : 1;  // IDOK
}

}  // namespace platform
