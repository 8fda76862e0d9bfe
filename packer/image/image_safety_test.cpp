// `corvanel check` on the launcher image's own safety, through the binary:
// the image this build made, packed with the sample's settings, keeps all
// four rules (randomised base, no data execution, no section both writable
// and executable, imports from the four system libraries only); an image
// crafted to break them is refused with status 1 and one line per rule.
#include "packer/image/image_safety.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "packer/base/test_support.h"
#include "packer/image/pe_checksum.h"
#include "packer/image/pe_image.h"

namespace packer {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace packer::testing;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::uint32_t optional_header(const Bytes& b) { return read_u32(b, 0x3c) + 24; }

struct Section {
    std::uint32_t header = 0;  // offset of its header in the file
    std::string name;
};

// The first section whose characteristics hold `flag`.
Section first_section_with(const Bytes& b, std::uint32_t flag) {
    const std::uint32_t pe = read_u32(b, 0x3c);
    const std::uint32_t table = optional_header(b) + read_u16(b, pe + 20);
    for (std::uint32_t i = 0; i < read_u16(b, pe + 6); ++i) {
        const std::uint32_t header = table + 40 * i;
        if (read_u32(b, header + 36) & flag) {
            const char* stored = reinterpret_cast<const char*>(&b[header]);
            return {header, std::string(stored, strnlen(stored, 8))};
        }
    }
    ADD_FAILURE() << "no section with " << flag;
    return {};
}

class ImageSafety : public ScratchTest {
   protected:
    void SetUp() override {
        ScratchTest::SetUp();
        std::filesystem::copy_file(sample_jar(), path("hello.jar"));
        std::filesystem::copy_file(
            std::filesystem::path(CORVANEL_SOURCE_DIR) / "sample" / "corvanel.toml",
            path("corvanel.toml"));
        write_file(path("app.ico"), make_ico({make_icon_image(32, 1)}, {32}));
        const RunResult wrapped = corvanel(
            {"wrap", "corvanel.toml", "--jar", "hello.jar", "--out", "app.exe", "--icon", "app.ico",
             "--set", "private_runtime_copy=true", "--set", "runtime_options=-Xmx256m"},
            dir_);
        ASSERT_EQ(wrapped.status, 0) << wrapped.err;
    }
};

TEST_F(ImageSafety, TheBuiltImagePackedWithTypicalSettingsPasses) {
    const RunResult checked = corvanel({"check", "app.exe"}, dir_);
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_THAT(lines(checked.err), IsEmpty());
    EXPECT_EQ(checked.out, "app.exe: ok\n");
}

TEST_F(ImageSafety, AnImageThatBreaksEveryRuleGetsOneLinePerRule) {
    Bytes file = read_file(path("app.exe"));
    const std::uint32_t dll_characteristics = optional_header(file) + 70;
    write_u16(file, dll_characteristics,
              read_u16(file, dll_characteristics) & ~(pe::kDllDynamicBase | pe::kDllNxCompat));
    const Section code = first_section_with(file, pe::kScnExecute);
    write_u32(file, code.header + 36, read_u32(file, code.header + 36) | pe::kScnWrite);
    // A library outside the four, named in place of the first one imported.
    Result<PeImage> image = PeImage::parse(file, "app.exe");
    ASSERT_TRUE(image.ok()) << image.message();
    std::vector<std::string> problems;
    const std::vector<std::string> imported = imported_libraries(*image, problems);
    ASSERT_FALSE(imported.empty());
    const std::string stored = imported.front() + '\0';
    ASSERT_GE(stored.size(), 11u);
    const std::string contents(file.begin(), file.end());
    const std::size_t name = contents.find(stored);
    ASSERT_NE(name, std::string::npos);
    ASSERT_EQ(contents.find(stored, name + 1), std::string::npos);
    std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(name), stored.size(), 0);
    std::copy_n("ws2_32.dll", 10, file.begin() + static_cast<std::ptrdiff_t>(name));
    write_u32(file, pe_checksum_offset(file), 0);  // the rules here alone, not the checksum's
    write_file(path("bad.exe"), file);

    const RunResult checked = corvanel({"check", "bad.exe"}, dir_);
    EXPECT_EQ(checked.status, 1);
    EXPECT_THAT(
        lines(checked.err),
        ElementsAre(
            "bad.exe: the image does not ask for address-space randomisation (dynamic base)",
            "bad.exe: the image does not ask for data execution prevention (nx compatible)",
            "bad.exe: section " + code.name + " is both writable and executable",
            "bad.exe: the image imports from ws2_32.dll; only kernel32, user32, advapi32 "
            "and shell32 are allowed"));
    EXPECT_EQ(checked.out, "");
}

TEST_F(ImageSafety, AWritableSectionMadeExecutableAloneIsRefused) {
    Bytes file = read_file(path("app.exe"));
    const Section data = first_section_with(file, pe::kScnWrite);
    write_u32(file, data.header + 36, read_u32(file, data.header + 36) | pe::kScnExecute);
    write_u32(file, pe_checksum_offset(file), 0);
    write_file(path("wx.exe"), file);
    const RunResult checked = corvanel({"check", "wx.exe"}, dir_);
    EXPECT_EQ(checked.status, 1);
    EXPECT_THAT(lines(checked.err),
                ElementsAre("wx.exe: section " + data.name + " is both writable and executable"));
}

}  // namespace
}  // namespace packer
