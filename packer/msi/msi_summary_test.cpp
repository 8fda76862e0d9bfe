// The summary's two times are set in a package wixl wrote; a package whose
// summary lacks one of them is refused rather than left with the time of
// its build.
#include "packer/msi/msi_summary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "packer/base/file_io.h"
#include "packer/msi/msi_test_support.h"

namespace packer {
namespace {

using ::testing::HasSubstr;
using namespace packer::testing;

constexpr std::uint32_t kCreated = 12;
constexpr std::uint32_t kSaved = 13;

// The summary property set's (id, offset) pairs in the file: found by the
// summary's format id, which sits 28 bytes into the set. wixl writes the
// small stream in one run of mini sectors, so the pairs lie together.
std::size_t summary_pairs(const Bytes& file, std::uint32_t& count) {
    const std::uint8_t format_id[] = {0xe0, 0x85, 0x9f, 0xf2, 0xf9, 0x4f, 0x68, 0x10,
                                      0xab, 0x91, 0x08, 0x00, 0x2b, 0x27, 0xb3, 0xd9};
    const auto found =
        std::search(file.begin(), file.end(), std::begin(format_id), std::end(format_id));
    if (found == file.end()) return 0;
    const std::size_t set = static_cast<std::size_t>(found - file.begin()) - 28;
    const std::size_t section = set + read_u32(file, set + 44);
    count = read_u32(file, section + 4);
    return section + 8;
}

class MsiSummary : public Msi {};

TEST_F(MsiSummary, APackageWithoutOneOfItsTwoTimesIsRefused) {
    ASSERT_EQ(msi().status, 0);
    const Bytes built = read_file(path("demo.msi"));
    std::uint32_t count = 0;
    const std::size_t pairs = summary_pairs(built, count);
    ASSERT_NE(pairs, 0u);
    const struct {
        const char* what;
        std::uint32_t hidden;  // renamed to an id no summary uses; 0: none
    } cases[] = {{"both times", 0}, {"no creation time", kCreated}, {"no saved time", kSaved}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = built;
        int seen = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t id = read_u32(file, pairs + 8 * i);
            seen += id == kCreated || id == kSaved;
            if (c.hidden && id == c.hidden) write_u32(file, pairs + 8 * i, 0x7f);
        }
        ASSERT_EQ(seen, 2);
        write_file(path("edited.msi"), file);
        const Status set = set_summary_times(path("edited.msi"), filetime_of(86400));
        if (!c.hidden) {
            EXPECT_TRUE(set.ok()) << set.message();
            EXPECT_THAT(tool("msiinfo suminfo edited.msi").out,
                        HasSubstr("Created: Fri Jan  2 00:00:00 1970\n"));
        } else {
            ASSERT_FALSE(set.ok());
            EXPECT_EQ(set.message(), display_name(path("edited.msi")) +
                                         ": lacks the summary's creation or saved time");
        }
    }
}

}  // namespace
}  // namespace packer
