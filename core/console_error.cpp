// The console flavour's failure report (linked into the console image
// only, as every console_*.cpp file).
#include "core/launch_state.h"
#include "core/show_error.h"
#include "core/text.h"
#include "platform/console.h"

void write_error_line(const char* text) {
    // Room for the title, ": ", a composed message (with the download page's
    // address, the longest) and CR LF.
    char line[kTitleCapacity + 2 + kMessageCapacity + kUrlCapacity + 2];
    text::copy(line, g_state.message_title);
    text::append(line, ": ");
    uint32_t end = text::length(line);
    for (; *text != '\0' && end < sizeof line - 2; ++text)
        line[end++] = *text == '\n' ? ' ' : *text;
    line[end++] = '\r';
    line[end++] = '\n';
    platform::write_standard_error(line, end);
}
