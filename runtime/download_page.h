// The runtime's download page, opened or named when no runtime was found.
#pragma once

// Opens the download page with the shell: CFG_DOWNLOAD_URL (113), read
// through `config_module`, when it holds an http or https address, else the
// default page.
void open_download_page();

// No runtime was found, in the two ways of the flavours: `message` shown and
// the download page opened; or `message` shown naming the page's address.
void report_missing_runtime_opening_page(const char* message);
void report_missing_runtime_naming_page(const char* message);
