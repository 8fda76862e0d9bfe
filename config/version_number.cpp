/*
 * Reads a version name into a fixed array of numbers and orders two such arrays element by
 * element. read_version clears the record, lets scan_version fill it and clears it again unless a
 * number came out. The comparison relies on those zeros, since it may look past the elements that
 * were written.
 */
#include "config/version_number.h"

#include "core/text.h"

namespace {

VersionRead scan_version(const char* text, VersionNumber* version) {
    uint32_t count = 0;
    for (;; ++text) {
        // Runs again after each separator, so "17." and "1..8" fail here for want of a digit, and
        // a ninth element fails on the count before it could be stored past the array.
        if (*text < '0' || *text > '9' || count == kVersionParts) return VERSION_UNREADABLE;
        uint32_t value = 0;
        while (*text >= '0' && *text <= '9') {
            // The limit divided by 10 is 9999999, so a value that passes grows to at most 99999999
            // and cannot wrap.
            if (value > kVersionPartLimit / 10) return VERSION_UNREADABLE;
            value = value * 10 + static_cast<uint32_t>(*text++ - '0');
        }
        version->part[count++] = value;
        if (*text != '.' && *text != '_') break;
    }
    if (*text == '-') return VERSION_PRE_RELEASE;
    if (*text != '+' && *text != '\0') return VERSION_UNREADABLE;
    if (count > 1 && version->part[0] == 1) {
        text::move(version->part, version->part + 1, sizeof version->part - sizeof(uint32_t));
        // 1.8.0_392 becomes 8, 0, 392 with count 3. The shift leaves the last slot of the array as
        // it was, so with eight elements written the eighth would stand twice without this zero.
        version->part[--count] = 0;
    }
    version->count = count;
    return VERSION_NUMBER;
}

}  // namespace

VersionRead read_version(const char* text, VersionNumber* version) {
    text::fill(version, 0, sizeof *version);
    const VersionRead read = text == nullptr ? VERSION_UNREADABLE : scan_version(text, version);
    // A scan can store elements before it gives up: "22-ea" has already put 22 into the first one.
    if (read != VERSION_NUMBER) text::fill(version, 0, sizeof *version);
    return read;
}

int compare_versions(const VersionNumber* left, const VersionNumber* right, uint32_t parts) {
    for (uint32_t i = 0; i < parts; ++i) {
        if (left->part[i] != right->part[i]) return left->part[i] < right->part[i] ? -1 : 1;
    }
    return 0;
}
