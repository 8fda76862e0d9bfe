// The command line comes from the verb table: --help lists each row's verb
// and help line in the table's order, each verb's own --help starts with its
// line, and a verb that is not in the table is refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "packer/base/test_support.h"

namespace packer {
namespace {

using namespace packer::testing;
using ::testing::HasSubstr;
using ::testing::StartsWith;

struct Row {
    std::string_view name;
    std::string_view help;
};

constexpr Row kRows[] = {
#define VERB(name, help) {#name, help},
#include "packer/cli/verbs.def"
#undef VERB
};

class Verbs : public ScratchTest {};

TEST_F(Verbs, TheHelpListsEveryRowInOrderAndEachVerbHasItsOwn) {
    const RunResult help = corvanel({"--help"}, dir_);
    ASSERT_EQ(help.status, 0) << help.err;
    std::size_t at = help.out.find("Subcommands:\n");
    ASSERT_NE(at, std::string::npos) << help.out;
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.name));
        std::string line = "  " + std::string(row.name);
        line.resize(30, ' ');
        line += std::string(row.help) + "\n";
        const std::size_t found = help.out.find(line, at);
        ASSERT_NE(found, std::string::npos) << help.out;
        at = found + line.size();
        const RunResult own = corvanel({std::string(row.name), "--help"}, dir_);
        EXPECT_EQ(own.status, 0);
        EXPECT_THAT(own.out, StartsWith(std::string(row.help) + "\nUsage: corvanel " +
                                        std::string(row.name) + " "));
    }
    EXPECT_EQ(help.out.substr(at), "\n") << "a verb that is not in the table";
}

TEST_F(Verbs, AVerbOutsideTheTableIsRefused) {
    const RunResult unknown = corvanel({"pack", "x.toml"}, dir_);
    EXPECT_EQ(unknown.status, 2);
    EXPECT_THAT(unknown.err, HasSubstr("(see corvanel --help)"));
    EXPECT_EQ(unknown.out, "");
}

}  // namespace
}  // namespace packer
