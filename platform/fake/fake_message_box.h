// The fake message boxes: each box's caption, text and style, and a script
// for what happens while a box is open (the modal loop of a real box
// dispatches the thread's messages, timer ticks among them).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/fake/fake_world.h"

namespace fake {

struct MessageBoxCall {
    std::string caption;
    std::string text;
    uint32_t style;
};

struct MessageBoxWorld {
    std::vector<MessageBoxCall> shown;
    // Runs while the box is open, with the box just recorded; gives the
    // box's result. Unset: the user presses OK (1) at once.
    std::function<int(const MessageBoxCall&)> while_open;
};

MessageBoxWorld& message_boxes();

}  // namespace fake
