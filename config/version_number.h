// Java version names read as numbers, for the runtime search that lists
// its sources (CFG_RUNTIME_SEARCH) and for the packer, which checks the
// bounds it stores with the same rules. No allocation: the launcher's code.
//
// A name is elements of decimal digits split by '.' or '_', then optionally
// "+build" (ignored) or "-pre" (a pre-release). A first element 1 followed by
// more is dropped: 1.8.0_392 reads as 8.0.392, 1.8 as 8. A missing element
// counts as 0, so 17 and 17.0.0 are equal.
#pragma once

#include <stdint.h>

enum : uint32_t {
    kVersionParts = 8,            // more elements, as written: unreadable
    kVersionPartLimit = 99999999  // a greater element: unreadable
};

enum VersionRead : int32_t {
    VERSION_UNREADABLE = 0,
    VERSION_NUMBER = 1,
    VERSION_PRE_RELEASE = 2,
};

struct VersionNumber {
    uint32_t part[kVersionParts];
    uint32_t count;  // the elements written, after the leading 1 is dropped
};

// Reads `text` up to its NUL into `version`; all elements are 0 but the ones
// a number gives, so anything but a number leaves `count` 0. A null `text`
// (no name at all) reads as unreadable.
VersionRead read_version(const char* text, VersionNumber* version);

// Orders the first `parts` elements: <0, 0, >0. With kVersionParts it is the
// full order; with an upper bound's own count it compares by prefix, so that
// 21 as a bound takes every 21.x but not 22.
int compare_versions(const VersionNumber* left, const VersionNumber* right, uint32_t parts);
