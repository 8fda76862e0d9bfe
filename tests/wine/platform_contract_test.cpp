// The platform contract (platform/contract/platform_cases.h) against the
// Win32 layer in the prefix: tests/rig/windows/platform_contract.exe runs the table
// the host tests run against the fake, so each case's answer is the system's
// as well as the fake's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "platform/contract/platform_cases.h"
#include "tests/rig/rig.h"

namespace rig {
namespace {

using PlatformContract = WineTest;

TEST_F(PlatformContract, TheWin32LayerGivesWhatTheTableSaysInEveryCase) {
    fs::copy_file(windows_program("platform_contract"), folder() / "platform_contract.exe");
    Start start;
    start.application = win("platform_contract.exe");
    start.command_line = "\"" + start.application + "\" \"" + win("world") + "\"";
    start.folder = win();
    const Report report = run(start);
    ASSERT_TRUE(report.started) << report.error;
    ASSERT_FALSE(report.timed_out);
    // Every case of the table ran and held: its "ok" line (the program's
    // standard output is in text mode, so lines end in CR LF).
    std::set<std::string> lines;
    std::istringstream output(report.output);
    for (std::string line; std::getline(output, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.insert(line);
    }
    for (const contract::Case& c : contract::kCases) {
        EXPECT_EQ(lines.count(std::string("ok ") + c.name), 1u) << c.name;
    }
    EXPECT_EQ(report.exit_status, 0u) << report.output;
}

}  // namespace
}  // namespace rig
