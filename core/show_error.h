// Failure messages.
#pragma once

// A modal message box with no owner window, the caption `message_title`, the
// text and one OK button; returns when the user closes it.
void show_error(const char* text);
