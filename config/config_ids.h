// The ids of the configuration entries, RT_RCDATA resources of the
// launcher's own file (language 0x0400), in the order they are read.
#pragma once

#include <stdint.h>

enum ConfigId : uint16_t {
    CFG_MESSAGE_TITLE = 111,
    CFG_CHANGE_DIR = 109,
    CFG_PRIVATE_RUNTIME_COPY = 110,
    CFG_RUNTIME_DIR = 101,
    CFG_MIN_VERSION = 102,
    CFG_MAX_VERSION = 103,
    CFG_RUNTIME_SEARCH = 114,
    CFG_RUNTIME_BITS = 115,
    CFG_DOWNLOAD_URL = 113,
    CFG_APP_ARGUMENTS = 202,
    CFG_RUNTIME_OPTIONS = 201,
    CFG_WAIT_FOR_CHILD = 112,
    CFG_SPLASH = 104,
    CFG_SPLASH_TIMEOUT = 107,
    CFG_SPLASH_TIMEOUT_ERROR = 108,
    CFG_SPLASH_WINDOW_TEXT = 105,
    SPLASH_BITMAP = 106,
};
