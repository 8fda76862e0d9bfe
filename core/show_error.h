// Failure messages.
#pragma once

// Reports a failure as this image's flavour does (core/flavour.h): one of
// the two below.
void show_error(const char* text);
// show_error of `first` followed by `second` (a path, an error's text);
// `second` is left out when the two do not fit a message.
void show_error_with(const char* first, const char* second);

// A modal message box with no owner window, the caption `message_title`, the
// text and one OK button; returns when the user closes it.
void show_message_box(const char* text);

// One line on standard error: `message_title`, a colon and a blank, the text
// with each line break turned into a blank, and CR LF. Nothing is written
// when there is no standard error.
void write_error_line(const char* text);
