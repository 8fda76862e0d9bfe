// Splash images per display scale: each is stored as its own bitmap, `show`
// reports each with its scale, and `check` warns about an image that is not
// the 100 % picture at another size.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "packer/base/test_support.h"

namespace packer {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using json = nlohmann::json;
using namespace packer::testing;

// Each test starts with a jar and three images of one shape: 40 x 30, then 60 x 45 (times 1.5) and
// 80 x 60 (times 2). Used together they give no warning, so a test that wants one adds an image of
// its own or uses one of these at the wrong scale.
class SplashScales : public ScratchTest {
   protected:
    void SetUp() override {
        ScratchTest::SetUp();
        write_file(path("app.jar"), make_jar("demo.Main"));
        write_file(path("s100.bmp"), make_bmp(40, 30));
        // The pixel data is four bytes for each pixel, 60 * 45 * 4 = 10800 in all. The other two
        // images are bitmaps already, so this one also shows that a PNG ends up stored with 24
        // bits per pixel.
        write_file(path("s150.png"), make_png(60, 45, Bytes(60 * 45 * 4, 90)));
        write_file(path("s200.bmp"), make_bmp(80, 60));
    }

    // The caller's options go after the fixed ones. min_version is set here so that wrap neither
    // derives a bound from the class file nor warns that no runtime would be started; the tests
    // then see only what the splash images cause.
    RunResult wrap(std::vector<std::string> more, const std::string& out = "app.exe") {
        std::vector<std::string> arguments = {"wrap", "--jar", "app.jar", "--out", out,
                                              "--set", "splash_timeout=5", "--set",
                                              "min_version=17"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return corvanel(arguments, dir_);
    }
};

TEST_F(SplashScales, EachScaleIsStoredAndShownWithItsScale) {
    // The same three images are named by configuration keys and written to a second output, so
    // both files exist side by side for the comparison below.
    write_text(path("app.toml"),
               "jar = \"app.jar\"\nout = \"toml.exe\"\nsplash = \"s100.bmp\"\n"
               "splash_150 = \"s150.png\"\nsplash_200 = \"s200.bmp\"\nsplash_timeout = 5\n"
               "min_version = \"17\"\n");
    ASSERT_EQ(corvanel({"wrap", "app.toml"}, dir_).status, 0);
    const RunResult packed =
        wrap({"--splash", "s100.bmp", "--splash-150", "s150.png", "--splash-200", "s200.bmp"});
    ASSERT_EQ(packed.status, 0) << packed.err;
    // The config keys and the options store the same resources.
    const json from_toml = json::parse(corvanel({"show", "toml.exe", "--json"}, dir_).out);
    const json report = json::parse(corvanel({"show", "app.exe", "--json"}, dir_).out);
    // Whole JSON objects are compared, so the id, scale, dimensions, depth and size must all agree
    // between the two ways of naming an image.
    EXPECT_EQ(from_toml["splash_150"], report["splash_150"]);
    EXPECT_EQ(from_toml["splash_200"], report["splash_200"]);

    EXPECT_EQ(report["splash"]["width"], 40);
    EXPECT_EQ(report["splash"]["height"], 30);
    // The resource id is the scale in percent, and the dimensions are the 100 % picture's times
    // that scale: 40 * 150 / 100 = 60 and 30 * 150 / 100 = 45.
    struct Scale {
        const char* member;
        int id, scale, width, height;
    };
    for (const Scale& s : {Scale{"splash_150", 150, 150, 60, 45}, {"splash_200", 200, 200, 80, 60}}) {
        SCOPED_TRACE(s.member);
        const json& image = report[s.member];
        EXPECT_EQ(image["id"], s.id);
        EXPECT_EQ(image["scale"], s.scale);
        EXPECT_EQ(image["width"], s.width);
        EXPECT_EQ(image["height"], s.height);
        EXPECT_EQ(image["bit_count"], 24);
        // The pixels alone take 60 * 45 * 3 = 8100 bytes at 150 % and 80 * 60 * 3 = 14400 at 200
        // %. Rows of 180 and 240 bytes need no padding to a multiple of four, so what lies above
        // that is the bitmap's header.
        EXPECT_GT(image["size"].get<int>(), s.width * s.height * 3);
    }
    const RunResult text = corvanel({"show", "app.exe"}, dir_);
    EXPECT_THAT(text.out, HasSubstr("  splash: 40 x 30, 24 bits per pixel, "));
    // The line break in front pins each scale to a line of its own, and the number of bytes after
    // the last comma is left open.
    EXPECT_THAT(text.out, HasSubstr("\n  splash 150 %: 60 x 45, 24 bits per pixel, "));
    EXPECT_THAT(text.out, HasSubstr("\n  splash 200 %: 80 x 60, 24 bits per pixel, "));
    const RunResult checked = corvanel({"check", "app.exe"}, dir_);
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    // Both streams are joined, so the test holds whichever of them a warning would be printed to.
    EXPECT_THAT(checked.out + checked.err, Not(HasSubstr("warning")));
}

// Without the extra images nothing new is stored or printed, and the 100 %
// image is stored as it was.
TEST_F(SplashScales, WithoutExtraImagesTheFileIsAsBefore) {
    // The two files differ only in the 150 % image, so any difference in their 100 % entry would
    // come from adding it.
    ASSERT_EQ(wrap({"--splash", "s100.bmp"}, "plain.exe").status, 0);
    ASSERT_EQ(wrap({"--splash", "s100.bmp", "--splash-150", "s150.png"}).status, 0);
    const json plain = json::parse(corvanel({"show", "plain.exe", "--json"}, dir_).out);
    const json scaled = json::parse(corvanel({"show", "app.exe", "--json"}, dir_).out);
    EXPECT_TRUE(plain["splash_150"].is_null());
    EXPECT_TRUE(plain["splash_200"].is_null());
    EXPECT_TRUE(plain["other_resources"].empty());
    EXPECT_EQ(plain["splash"], scaled["splash"]);
    EXPECT_TRUE(scaled["splash_200"].is_null());
    // The scale lines print a percent sign, as in "splash 150 %", so its absence from the text
    // shows that no such line was printed.
    EXPECT_THAT(corvanel({"show", "plain.exe"}, dir_).out, Not(HasSubstr("%")));
}

TEST_F(SplashScales, CheckWarnsAboutAScaleStoredTwiceAndAnotherShape) {
    // 90 x 45 is two to one while 40 x 30 is four to three, so at 200 %, where 80 x 60 would fit,
    // the image has another shape and not just another size.
    write_file(path("wide.png"), make_png(90, 45, Bytes(90 * 45 * 4, 30)));
    // 40 x 30 at 150 % is 60 x 45; one pixel either way is rounding.
    write_file(path("rounded.bmp"), make_bmp(61, 45));
    // An empty list of warnings means that check must exit with 0 and show must report none;
    // otherwise check must exit with 1.
    struct Case {
        const char* what;
        std::vector<std::string> images;
        std::vector<std::string> warnings;
    };
    // Size is compared between the scales as well as with the 100 % image: 60 x 45 given for both
    // 150 % and 200 % has the right shape, so only the repeated size is named.
    const Case cases[] = {
        {"the 100 % image again at 150 %",
         {"--splash", "s100.bmp", "--splash-150", "s100.bmp"},
         {"the splash bitmap at 150 % (150) is 40 x 30, the size of the splash bitmap (106): one "
          "scale stored twice"}},
        {"the 150 % image again at 200 %",
         {"--splash", "s100.bmp", "--splash-150", "s150.png", "--splash-200", "s150.png"},
         {"the splash bitmap at 200 % (200) is 60 x 45, the size of the splash bitmap at 150 % "
          "(150): one scale stored twice"}},
        {"another shape",
         {"--splash", "s100.bmp", "--splash-200", "wide.png"},
         {"the splash bitmap at 200 % (200) is 90 x 45, not the shape of the splash bitmap (106) "
          "(40 x 30): it is shown stretched where the launcher scales it"}},
        {"a pixel of rounding", {"--splash", "s100.bmp", "--splash-150", "rounded.bmp"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A doubtful image does not stop wrap, which still exits with 0. Each round writes app.exe
        // anew, so the check and show that follow must come after it.
        ASSERT_EQ(wrap(c.images).status, 0);
        const RunResult checked = corvanel({"check", "app.exe"}, dir_);
        const RunResult shown = corvanel({"show", "app.exe", "--json"}, dir_);
        const json warnings = json::parse(shown.out)["warnings"];
        EXPECT_EQ(checked.status, c.warnings.empty() ? 0 : 1) << checked.out << checked.err;
        // The same sentence must reach the user through check and a program through show's JSON.
        for (const std::string& warning : c.warnings) {
            EXPECT_THAT(checked.out + checked.err, HasSubstr(warning));
            EXPECT_THAT(warnings.dump(), HasSubstr(warning));
        }
        if (c.warnings.empty()) {
            EXPECT_TRUE(warnings.empty()) << warnings.dump();
        }
    }
}

// A jar whose manifest names SplashScreen-Image gets the runtime's splash
// too; with a packed splash that is two, and wrap says how to choose.
TEST_F(SplashScales, WrapWarnsWhenTheJarHasASplashOfItsOwn) {
    // The attributes go straight after Main-Class and bring their own line ends; the blank line
    // added after them closes the section. Text that begins with a blank line therefore ends the
    // main section early and puts what follows into a later one.
    const auto jar = [](const std::string& attributes) {
        return make_zip({{"META-INF/MANIFEST.MF",
                          "Manifest-Version: 1.0\r\nMain-Class: demo.Main\r\n" + attributes +
                              "\r\n",
                          true},
                         {"demo/Main.class", std::string(200, 'x'), true},
                         {"splash.png", "png", false}});
    };
    write_file(path("own.jar"), jar("SplashScreen-Image: splash.png\r\n"));
    // The name is in lower case and the value has spaces on both sides, yet the expected warning
    // prints plain "splash.png": case is ignored and the value is trimmed.
    write_file(path("case.jar"), jar("splashscreen-image:  splash.png \r\n"));
    write_file(path("later.jar"), jar("\r\nName: x\r\nSplashScreen-Image: splash.png\r\n"));
    const std::string warning =
        "own.jar: its manifest names SplashScreen-Image splash.png, which the runtime shows after "
        "the launcher's splash: two splashes; drop one (leave out splash, or the manifest's "
        "SplashScreen-Image), or set splash_hand_over = true to close the launcher's when the "
        "runtime's shows";
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string warning;  // empty: none
    };
    // Setting splash_hand_over to false must act like leaving it out. The jar's own splash without
    // a packed one is a single splash, so it draws no warning.
    const Case cases[] = {
        {"a splash and the jar's", {"--jar", "own.jar", "--splash", "s100.bmp"}, warning},
        {"the name in any case", {"--jar", "case.jar", "--splash", "s100.bmp"},
         "case.jar: its manifest names SplashScreen-Image splash.png, which"},
        {"only the jar's", {"--jar", "own.jar"}, ""},
        {"handed over", {"--jar", "own.jar", "--splash", "s100.bmp", "--set", "splash_hand_over=true"},
         ""},
        {"not handed over",
         {"--jar", "own.jar", "--splash", "s100.bmp", "--set", "splash_hand_over=false"}, warning},
        {"only in a later section, which java ignores",
         {"--jar", "later.jar", "--splash", "s100.bmp"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The arguments are built here because the fixture's wrap() always passes app.jar, and
        // these cases need other jars.
        std::vector<std::string> arguments = {"wrap", "--out", "app.exe", "--set",
                                              "splash_timeout=5", "--set", "min_version=17"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const RunResult packed = corvanel(arguments, dir_);
        // The second splash is only a warning: the file is written and the status stays 0 in every
        // case.
        EXPECT_EQ(packed.status, 0) << packed.err;
        if (c.warning.empty()) {
            EXPECT_THAT(packed.err, Not(HasSubstr("SplashScreen-Image")));
        } else {
            EXPECT_THAT(packed.err, HasSubstr(c.warning));
            // One line break means that the splash warning is the only line printed, so the other
            // settings must not cause warnings of their own.
            EXPECT_EQ(std::count(packed.err.begin(), packed.err.end(), '\n'), 1) << packed.err;
        }
    }
}

}  // namespace
}  // namespace packer
