/*
 * Runs a table of version bounds through version_warnings and checks that each gives either no
 * warning or exactly one with the expected beginning.
 */
#include "packer/commands/version_warnings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace packer {
namespace {

using ::testing::HasSubstr;

TEST(VersionWarnings, BoundsThatWouldNotDoWhatTheyLookLike) {
    struct Case {
        const char* what;
        VersionBounds bounds;
        const char* warning;  // empty: none
    };
    // The cases for the class's version leave the legacy search off, and the legacy ones leave
    // needed empty, so each row can set off only one kind of warning. The maximum "8.0.392" draws
    // one because "10.0.2" sorts below it by characters but above it by numbers.
    const Case cases[] = {
        {"a bound below what the class needs", {"11", std::nullopt, false, "17", "a.Main"},
         "min_version = \"11\" is below Java 17, which the class file of a.Main needs"},
        {"old style, equal to what is needed", {"1.8", std::nullopt, false, "1.8", "a.Main"}, ""},
        {"above what is needed", {"21", std::nullopt, false, "17", "a.Main"}, ""},
        {"any version (empty) is no bound", {"", std::nullopt, false, "17", "a.Main"}, ""},
        {"a legacy maximum in new numbering", {"1.8", "8.0.392", true, "", ""},
         "max_version = \"8.0.392\": the legacy search compares names character by character"},
        {"a legacy bound with two digits", {"9", std::nullopt, true, "", ""},
         "min_version = \"9\": the legacy search"},
        {"a legacy bound named as runtimes are", {"1.8.0_202", "1.8.0_999", true, "", ""}, ""},
        {"the listed search reads numbers", {"9", "8.0.392", false, "", ""}, ""},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> warnings = version_warnings(c.bounds);
        if (*c.warning == 0) {
            EXPECT_TRUE(warnings.empty()) << c.what << ": " << ::testing::PrintToString(warnings);
        } else {
            // One warning exactly: where a row has two bounds, the other one must stay silent. The
            // assertion also guards the access to warnings[0].
            ASSERT_EQ(warnings.size(), 1u) << c.what;
            EXPECT_THAT(warnings[0], HasSubstr(c.warning)) << c.what;
        }
    }
}

}  // namespace
}  // namespace packer
