// The version window: bound syntax, and a window that can hold no runtime
// under the search's own order.
#include "packer/settings/version_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace packer {
namespace {

using ::testing::HasSubstr;

struct WindowCase {
    std::optional<std::string_view> min;
    std::optional<std::string_view> max;
    const char* problem;  // empty: accepted
};

TEST(VersionWindow, LegacySearchComparesNamesCharacterByCharacter) {
    const WindowCase cases[] = {
        {"1.4.2", std::nullopt, ""},
        {"1.4.2", "1.6", ""},
        {"1.6", "1.6", ""},
        {"1.6", "1.6.0_10", ""},  // a name orders before its extensions
        {"1.8", "21", ""},
        {"", "11", ""},  // no lower bound
        {"17", "", ""},  // no upper bound
        {std::nullopt, "11", ""},
        {"1.6.0_10", std::nullopt, ""},
        {"17", "11", "min_version 17 orders after max_version 11"},
        {"9", "11", "min_version 9 orders after max_version 11"},
        {"1.6.0", "1.6", "min_version 1.6.0 orders after max_version 1.6"},
        {"abc", std::nullopt, "min_version: \"abc\" is not a version name"},
        {"1.", std::nullopt, "min_version: \"1.\" is not a version name"},
        {".8", std::nullopt, "is not a version name"},
        {"1..8", std::nullopt, "is not a version name"},
        {"1.6.0_", std::nullopt, "is not a version name"},
        {"_10", std::nullopt, "is not a version name"},
        {"1.6_1_2", std::nullopt, "is not a version name"},
        {"17 ", std::nullopt, "is not a version name"},
        {"1.8", "11-ea", "max_version: \"11-ea\" is not a version name"},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(std::string(c.min.value_or("(none)")) + " - " +
                     std::string(c.max.value_or("(none)")));
        const Status checked = check_version_window(RuntimeSearch::kLegacy, c.min, c.max);
        if (*c.problem) {
            ASSERT_FALSE(checked.ok());
            EXPECT_THAT(checked.message(), HasSubstr(c.problem));
        } else {
            EXPECT_TRUE(checked.ok()) << checked.message();
        }
    }
}

}  // namespace
}  // namespace packer
