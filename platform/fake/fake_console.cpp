// The fake console operations (platform/console.h).
#include "platform/fake/fake_console.h"

namespace fake {

// Built on first use and shared by the operations below and the tests, which read the results back
// here.
ConsoleWorld& console() {
    static ConsoleWorld instance;
    return instance;
}

// Assigns into the same object, so references from console() stay valid and see the defaults.
void reset_console() { console() = ConsoleWorld{}; }

}  // namespace fake

namespace platform {

int write_standard_error(const char* bytes, uint32_t count) {
    // Built from the count, so NUL bytes in the text are kept.
    const std::string text(bytes, count);
    if (fake::enter("write_standard_error", text)) {
        fake::set_last_error(fake::injected_error());
        return 0;
    }
    if (!fake::console().has_standard_error) {
        fake::set_last_error(6);  // ERROR_INVALID_HANDLE
        return 0;
    }
    fake::console().standard_error += text;
    return 1;
}

int add_console_ctrl_handler(ConsoleCtrlHandler handler) {
    if (fake::enter("add_console_ctrl_handler", "")) {
        fake::set_last_error(fake::injected_error());
        return 0;
    }
    fake::console().ctrl_handlers.push_back(handler);
    return 1;
}

}  // namespace platform
