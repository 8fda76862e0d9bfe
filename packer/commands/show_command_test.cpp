// `show` and `check` over the table of resource kinds: which kind takes a
// resource, and the rarer descriptions (an unreadable splash, a malformed or
// incomplete icon group, resources no kind reads) told alike in the text,
// in JSON and by `check`.
#include "packer/commands/show_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "packer/base/test_support.h"
#include "packer/commands/check_command.h"
#include "packer/commands/wrap_command.h"
#include "packer/image/launcher_image.h"
#include "packer/settings/config_values.h"

namespace packer {
namespace {

using nlohmann::json;
using namespace packer::testing;

// The member names used here are also the keys that `show` writes in its JSON.
struct Taken {
    ResourceKey key;
    const char* member;
};

// Cases come in near pairs, so that each part of a key is tested alone. The splash bitmap under
// language 0x400 is the splash, but the same type and id under 0x409 falls through to the other
// resources. RCDATA 150 stays an entry even under 0x409.
TEST(ResourceKinds, EachResourceGoesToTheFirstKindThatTakesIt) {
    const Taken cases[] = {
        {{rt::kRcData, 111, rt::kLanguage}, "entries"},
        {{rt::kRcData, 150, 0x409}, "entries"},  // warned about, still an entry
        {{rt::kIcon, 7, rt::kLanguage}, "icons"},
        {{rt::kGroupIcon, 1, rt::kLanguage}, "icon_groups"},
        {{rt::kBitmap, kSplashBitmapId, rt::kLanguage}, "splash"},
        {{rt::kBitmap, kSplashBitmapId, 0x409}, "other_resources"},  // never loaded
        {{rt::kBitmap, 105, rt::kLanguage}, "other_resources"},
        {{24, 1, rt::kLanguage}, "manifest"},
        {{24, 1, 0x409}, "other_resources"},
        {{24, 2, rt::kLanguage}, "other_resources"},  // a DLL's, never read for a program
        {{16, 1, rt::kLanguage}, "version"},
        {{16, 2, rt::kLanguage}, "other_resources"},
    };
    for (const Taken& c : cases) {
        // All cases share one expectation, so the trace is what names the failing key.
        SCOPED_TRACE(describe(c.key));
        EXPECT_EQ(kind_of(c.key).member, c.member);
    }
}

class Show : public ScratchTest {
   protected:
    // The built-in launcher with `tree` as its resources and a jar behind.
    std::filesystem::path packed(const ResourceTree& tree) {
        Result<PeImage> image =
            PeImage::parse(Bytes(kLauncherImage, kLauncherImage + kLauncherImage_size), "launcher");
        // EXPECT and not ASSERT, as a fatal assertion can only return from a void function.
        EXPECT_TRUE(image.ok());
        EXPECT_TRUE(install_resources(*image, tree).ok());
        // Taken after the resources are installed, so that the copy holds them. The jar must
        // follow the image's last byte directly, as that is where the archive begins.
        Bytes file = image->bytes();
        const Bytes jar = make_jar();
        file.insert(file.end(), jar.begin(), jar.end());
        write_file(path("odd.exe"), file);
        return path("odd.exe");
    }
};

TEST_F(Show, RareResourcesAreToldAlikeInTextJsonAndCheck) {
    ResourceTree tree;
    // Turns the splash on while no timeout entry is set, which gives the last warning below.
    tree.set(rt::kRcData, kSplashEntry, Bytes{'T', 'R', 'U', 'E', 0});
    tree.set({rt::kRcData, 150, 0x409}, Bytes{'1', 0});
    // Three bytes are too few for any bitmap header, so only the size can be told.
    tree.set(rt::kBitmap, kSplashBitmapId, Bytes{1, 2, 3});
    tree.set(rt::kBitmap, 105, Bytes{1});
    tree.set(rt::kIcon, 1, Bytes{1, 2, 3, 4});
    // Names icon 1 and icon 7; only icon 1 is there.
    tree.set(rt::kGroupIcon, 1, Bytes{0, 0, 1, 0,  2,  0, 16, 16, 0, 0,  1, 0, 32, 0, 4, 0, 0,
                                      0, 1, 0, 16, 16, 0, 0,  1,  0, 32, 0, 4, 0,  0, 0, 7, 0});
    // One byte is shorter than a group's six-byte header. The group is still listed, but with no
    // members.
    tree.set(rt::kGroupIcon, 2, Bytes{9});
    // Well-formed XML with the wrong root, so the complaint is about the root and not about
    // syntax. The same bytes under id 2 below bring no warning, as no kind reads them.
    tree.set(24, 1, Bytes{'<', 'x', '/', '>'});
    tree.set(24, 2, Bytes{'<', 'x', '/', '>'});
    // The first two bytes are the block's length, low byte first: 40, in a resource of only 6
    // bytes.
    tree.set(16, 1, Bytes{40, 0, 0, 0, 0, 0});
    const std::filesystem::path file = packed(tree);

    std::ostringstream text;
    ASSERT_TRUE(show_command(file, false, text).ok());
    const std::string shown = text.str();
    // Fatal, because `substr` below would throw if the heading were not found.
    ASSERT_NE(shown.find("  entries:\n"), std::string::npos) << shown;
    const std::string archive = shown.substr(shown.find("  archive: "));
    // Compares the whole stretch up to the archive line, so an extra, lost or reordered line fails
    // too. Group 2 names no icons, so its line ends at "of".
    EXPECT_EQ(shown.substr(shown.find("  entries:\n"),
                           shown.find("  archive: ") - shown.find("  entries:\n")),
              "  entries:\n"
              "      104 CFG_SPLASH                 \"TRUE\"\n"
              "      150 raw                        \"1\"\n"
              "          warning: is stored under language 1033, so the launcher never finds it "
              "(it looks under 0x400)\n"
              "  icons: 1 (4 bytes); group 1 of 1 7; group 2 of\n"
              "  splash: 3 bytes, unreadable\n"
              "  manifest: 4 bytes, unreadable\n"
              "  version: 6 bytes, unreadable\n"
              "  other resource: type 2 id 105\n"
              "  other resource: type 24 id 2\n");
    // Six warnings about the file as a whole. The one about entry 150 is not among them, as it is
    // printed beneath its entry.
    const std::string warnings =
        "  warning: the splash bitmap (106) is not a readable bitmap\n"
        "  warning: icon group 1 names icon 7, which is missing\n"
        "  warning: icon group 2 is malformed\n"
        "  warning: the version information (16) is malformed: the block at byte 0 has the "
        "length 40, which does not fit\n"
        "  warning: the manifest (24): is not a manifest: its root must be <assembly "
        "xmlns=\"urn:schemas-microsoft-com:asm.v1\">\n"
        "  warning: the splash is on (104) but there is no splash timeout (107)\n";
    // Skips the archive line itself and compares all that follows, so the warnings must end the
    // output.
    EXPECT_EQ(archive.substr(archive.find('\n') + 1),
              "  signature: none\n"
              "  runtime search: legacy (registry keys of old, version names in byte order)\n" +
                  warnings);

    std::ostringstream as_json;
    ASSERT_TRUE(show_command(file, true, as_json).ok());
    const json report = json::parse(as_json.str());
    // Entries are in order of id, so index 1 is 150, after 104.
    EXPECT_EQ(report["entries"][1]["language"], 0x409);
    EXPECT_EQ(report["entries"][1]["warnings"].size(), 1u);
    // Lists stored icons only: icon 7 appears just as a member of group 1.
    EXPECT_EQ(report["icons"], json::parse(R"([{"id": 1, "size": 4}])"));
    EXPECT_EQ(report["icon_groups"][0]["members"][1]["icon_id"], 7);
    EXPECT_EQ(report["icon_groups"][1], json::parse(R"({"id": 2, "members": []})"));
    // Equality with the whole object shows that an unreadable resource gets a size and no other
    // field.
    EXPECT_EQ(report["splash"], json::parse(R"({"size": 3})"));
    EXPECT_EQ(report["manifest"], json::parse(R"({"size": 4})"));
    EXPECT_EQ(report["version"], json::parse(R"({"size": 6})"));
    EXPECT_EQ(report["other_resources"], json::parse(R"([{"type": 2, "id": 105, "language": 1024},
                              {"type": 24, "id": 2, "language": 1024}])"));
    EXPECT_EQ(report["warnings"].size(), 6u);
    EXPECT_TRUE(report["signature"].is_null());

    Result<std::vector<std::string>> checked = check_command(file);
    ASSERT_TRUE(checked.ok());
    std::string told;
    // Cuts at the first ": " only, so a message with its own colon, such as the manifest's, stays
    // whole.
    for (const std::string& problem : *checked)
        told += problem.substr(problem.find(": ") + 2) + "\n";
    // Resource 150 is told twice, once by its type and language and once as an entry. The same six
    // warnings follow in the order `show` gives them, and the resources no kind reads are not
    // problems.
    EXPECT_EQ(told,
              "type 10 id 150 language 0x409 is not stored under language 0x400\n"
              "entry 150 (raw) is stored under language 1033, so the launcher never finds it "
              "(it looks under 0x400)\n"
              "the splash bitmap (106) is not a readable bitmap\n"
              "icon group 1 names icon 7, which is missing\n"
              "icon group 2 is malformed\n"
              "the version information (16) is malformed: the block at byte 0 has the length 40, "
              "which does not fit\n"
              "the manifest (24): is not a manifest: its root must be <assembly "
              "xmlns=\"urn:schemas-microsoft-com:asm.v1\">\n"
              "the splash is on (104) but there is no splash timeout (107)\n");
}

}  // namespace
}  // namespace packer
