// Version names read as numbers: what each form reads as, and the order and
// the bounds the runtime search and the packer apply.
#include "config/version_number.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string shown(const VersionNumber& version) {
    std::string out;
    for (uint32_t i = 0; i < version.count; ++i)
        out += (i ? "." : "") + std::to_string(version.part[i]);
    return out;
}

// Each case checks the kind of result, the elements and the zeros behind them. The limit of eight
// applies to the name as written: 1.2.3.4.5.6.7.8.9 is refused although dropping its leading 1
// would leave eight.
TEST(VersionNumber, ReadsEachFormAsItsElements) {
    struct Case {
        const char* text;
        VersionRead read;
        const char* elements;  // for a number
    };
    const Case cases[] = {
        {"1.8.0_392", VERSION_NUMBER, "8.0.392"},
        {"1.8", VERSION_NUMBER, "8"},
        {"1", VERSION_NUMBER, "1"},  // a lone 1 is Java 1
        {"8.0.392.8", VERSION_NUMBER, "8.0.392.8"},
        {"17", VERSION_NUMBER, "17"},
        {"17.0.9.9", VERSION_NUMBER, "17.0.9.9"},
        {"21.0.1+12", VERSION_NUMBER, "21.0.1"},
        {"21+35-LTS", VERSION_NUMBER, "21"},  // everything after + is the build
        {"1.4.2_05", VERSION_NUMBER, "4.2.5"},
        {"007.010", VERSION_NUMBER, "7.10"},
        {"99999999.1", VERSION_NUMBER, "99999999.1"},
        {"1.2.3.4.5.6.7.8", VERSION_NUMBER, "2.3.4.5.6.7.8"},
        {"1.2.3.4.5.6.7.8.9", VERSION_UNREADABLE, ""},  // nine as written
        {"22-ea", VERSION_PRE_RELEASE, ""},
        {"17.0.1-beta+3", VERSION_PRE_RELEASE, ""},
        {"", VERSION_UNREADABLE, ""},
        {nullptr, VERSION_UNREADABLE, ""},  // no name at all
        {"zulu-17", VERSION_UNREADABLE, ""},
        {"17.", VERSION_UNREADABLE, ""},
        {".17", VERSION_UNREADABLE, ""},
        {"1..8", VERSION_UNREADABLE, ""},
        {"17 ", VERSION_UNREADABLE, ""},
        {" 17", VERSION_UNREADABLE, ""},
        {"17.0.x", VERSION_UNREADABLE, ""},
        {"17,0", VERSION_UNREADABLE, ""},
        {"999999999", VERSION_UNREADABLE, ""},           // an element past the limit
        {"4294967296", VERSION_UNREADABLE, ""},          // would wrap in 32 bits
        {"2.3.4.5.6.7.8.9.10", VERSION_UNREADABLE, ""},  // nine elements
    };
    for (const Case& c : cases) {
        // The text may be null here; the const char* form of SCOPED_TRACE accepts that and prints
        // a placeholder.
        SCOPED_TRACE(c.text);
        VersionNumber version;
        // Stale values of 77 stand in for an uninitialised record, so an element or count that
        // read_version fails to clear shows up below.
        std::fill(std::begin(version.part), std::end(version.part), 77u);
        version.count = 77;
        EXPECT_EQ(read_version(c.text, &version), c.read);
        if (c.read == VERSION_NUMBER) {
            EXPECT_EQ(shown(version), c.elements);
        } else {
            EXPECT_EQ(version.count, 0u);  // the searches tell a name that is no number by it
        }
        // Elements past the count are 0: a missing element counts as 0.
        for (uint32_t i = c.read == VERSION_NUMBER ? version.count : 0; i < kVersionParts; ++i) {
            EXPECT_EQ(version.part[i], 0u) << "element " << i;
        }
    }
}

// For texts that must read as numbers. A failed expectation is recorded but does not stop the
// test; the version returned then holds only zeros, because read_version clears it.
VersionNumber number(const char* text) {
    VersionNumber version;
    EXPECT_EQ(read_version(text, &version), VERSION_NUMBER) << text;
    return version;
}

TEST(VersionNumber, OrdersAsNumbersNotAsBytes) {
    // 1.10 reads as 10, as every 1.x reads as x: above 1.4.2 and above 9.
    const std::vector<const char*> ascending = {
        "1.4.2", "1.4.2_05", "1.5.0_22", "1.8",     "8.0.392",   "9",       "1.10", "11",
        "17",    "17.0.9",   "17.0.9.9", "17.0.10", "21.0.1+12", "21.0.10", "22"};
    // Comparing neighbours is enough to prove the whole list ascending, as the order is
    // transitive. Writing i + 1 < size() avoids subtracting from an unsigned size.
    for (size_t i = 0; i + 1 < ascending.size(); ++i) {
        SCOPED_TRACE(std::string(ascending[i]) + " < " + ascending[i + 1]);
        const VersionNumber low = number(ascending[i]);
        const VersionNumber high = number(ascending[i + 1]);
        EXPECT_LT(compare_versions(&low, &high, kVersionParts), 0);
        EXPECT_GT(compare_versions(&high, &low, kVersionParts), 0);
    }
    struct Equal {
        const char* left;
        const char* right;
    };
    // These pairs are equal for three reasons: missing elements count as 0, a leading 1 is
    // dropped, and the build after '+' is not stored.
    for (const Equal& e : {Equal{"17", "17.0.0"}, Equal{"1.8", "8"}, Equal{"1.8.0_392", "8.0.392"},
                           Equal{"21.0.1+12", "21.0.1+13"}, Equal{"1.8.0", "8.0"}}) {
        SCOPED_TRACE(std::string(e.left) + " = " + e.right);
        const VersionNumber left = number(e.left);
        const VersionNumber right = number(e.right);
        EXPECT_EQ(compare_versions(&left, &right, kVersionParts), 0);
    }
}

TEST(VersionNumber, AnUpperBoundComparesByItsOwnElements) {
    struct Case {
        const char* version;
        const char* max;
        bool within;
    };
    const Case cases[] = {
        {"21.0.5", "21", true},     {"21", "21", true},           {"22", "21", false},
        {"20.0.2", "21", true},     {"17.0.10", "17.0.9", false}, {"17.0.9.9", "17.0.9", true},
        {"1.8.0_392", "1.8", true}, {"9", "1.8", false},          {"11.0.2", "11.0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " against max " + c.max);
        const VersionNumber version = number(c.version);
        const VersionNumber max = number(c.max);
        // max.count is taken after the leading 1 is dropped: "1.8" has count 1, so 8.0.392 is
        // compared by its 8 alone and lies within, while 9 does not.
        EXPECT_EQ(compare_versions(&version, &max, max.count) <= 0, c.within);
    }
}

}  // namespace
