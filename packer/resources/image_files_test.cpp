// Icons and the splash image as the resources Windows loads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "packer/base/test_support.h"
#include "packer/resources/ico_file.h"
#include "packer/resources/splash_image.h"

namespace packer {
namespace {

using ::testing::HasSubstr;
using namespace packer::testing;

TEST(IcoFile, ImagesBecomeIconsAndTheDirectoryTheirGroup) {
    const Bytes big = make_icon_image(32, 0x10);
    const Bytes small = make_icon_image(16, 0x20);
    Result<IconResources> icons = parse_ico(make_ico({big, small}, {32, 16}), "app.ico");
    ASSERT_TRUE(icons.ok()) << icons.message();
    ASSERT_EQ(icons->images.size(), 2u);
    EXPECT_EQ(icons->images[0].data, big);
    EXPECT_EQ(icons->images[1].data, small);
    Bytes group = {0, 0, 1, 0, 2, 0};
    for (const auto& [side, size, id] :
         {std::tuple{32, big.size(), 1}, std::tuple{16, small.size(), 2}}) {
        group.insert(group.end(), {static_cast<std::uint8_t>(side), static_cast<std::uint8_t>(side),
                                   0, 0, 1, 0, 32, 0});
        append_u32(group, static_cast<std::uint32_t>(size));
        append_u16(group, static_cast<std::uint16_t>(id));
    }
    EXPECT_EQ(icons->group, group);
    EXPECT_EQ(icons->group.size(), 6u + 2 * 14);
}

// A 1 x 1 png whose header is made to claim `width` x `height` pixels.
Bytes png_claiming(std::uint32_t width, std::uint32_t height) {
    Bytes png = make_png(1, 1, Bytes(4, 0xff));
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    return png;
}

TEST(IcoFile, BrokenIconFilesAreNamedImageByImage) {
    const Bytes good = make_icon_image(16, 1);
    // A png of 256 pixels a side, listed as 0 as the format has it.
    EXPECT_TRUE(parse_ico(make_ico({png_claiming(256, 256)}, {0}), "app.ico").ok());
    struct Case {
        Bytes file;
        const char* message;
    } cases[] = {
        {Bytes{1, 2, 3}, "app.ico: is not an icon file (no .ico header)"},
        {Bytes{0, 0, 2, 0, 1, 0}, "app.ico: is not an icon file"},  // a cursor file
        {Bytes{0, 0, 1, 0, 0, 0}, "app.ico: holds no images"},
        {Bytes{0, 0, 1, 0, 3, 0, 0},
         "app.ico: its directory of 3 images runs past the end of the file"},
        {make_ico({good, Bytes{}}, {16, 16}), "app.ico: image 2 is 0 bytes long"},
        {[&] {
             Bytes file = make_ico({good}, {16});
             file.resize(file.size() - 1);
             return file;
         }(),
         "app.ico: image 1 lies outside the file"},
        {make_ico({Bytes(60, 'j')}, {16}), "app.ico: image 1 is neither a png nor a bitmap"},
        // Sides are read from each image's own header, before decoding.
        {make_ico({good}, {32}),
         "app.ico: image 1 is 16 x 16 pixels, but the icon's directory says 32 x 32"},
        {make_ico({make_icon_image(0, 1)}, {0}), "app.ico: image 1 is 0 x 0 pixels; an icon is"},
        {make_ico({make_icon_image(257, 1)}, {0}), "image 1 is 257 x 257 pixels; an icon is 1"},
        {make_ico({png_claiming(16384, 16384)}, {0}),
         "app.ico: image 1 is 16384 x 16384 pixels; an icon is 1 to 256 pixels a side"},
        {make_ico({png_claiming(256, 255)}, {0}),
         "image 1 is 256 x 255 pixels, but the icon's directory says 256 x 256"},
        {make_ico({Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0}}, {16}),
         "app.ico: image 1 is a png without its header (IHDR)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_THAT(parse_ico(c.file, "app.ico").message(), HasSubstr(c.message));
    }
}

TEST(SplashImage, APngBecomesABottomUp24BitBitmapOnWhite) {
    // 2 x 2: red, transparent; opaque blue, half-transparent black.
    const Bytes rgba = {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 255, 0, 0, 0, 128};
    Result<Bytes> dib = splash_from_png(make_png(2, 2, rgba), "splash.png");
    ASSERT_TRUE(dib.ok()) << dib.message();
    ASSERT_EQ(dib->size(), 40u + 2 * 8);  // rows of 6 bytes padded to 8
    EXPECT_EQ(read_u32(*dib, 0), 40u);
    EXPECT_EQ(read_i32(*dib, 4), 2);
    EXPECT_EQ(read_i32(*dib, 8), 2);  // positive: bottom-up
    EXPECT_EQ(read_u16(*dib, 12), 1);
    EXPECT_EQ(read_u16(*dib, 14), 24);
    EXPECT_EQ(read_u32(*dib, 16), 0u);
    EXPECT_EQ(read_u32(*dib, 20), 16u);
    // First stored row is the bottom one: blue, then black at half over white.
    EXPECT_EQ(Bytes(dib->begin() + 40, dib->begin() + 43), (Bytes{255, 0, 0}));
    EXPECT_NEAR((*dib)[43], 188, 4);  // 50% black on white, blended in linear light
    EXPECT_EQ((*dib)[43], (*dib)[44]);
    EXPECT_EQ(Bytes(dib->begin() + 46, dib->begin() + 48), (Bytes{0, 0}));  // padding
    // Top row: red, then the transparent pixel as pure white.
    EXPECT_EQ(Bytes(dib->begin() + 48, dib->begin() + 54), (Bytes{0, 0, 255, 255, 255, 255}));
    std::optional<DibInfo> info = read_dib_info(*dib);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 2);
    EXPECT_EQ(info->bit_count, 24);
}

TEST(SplashImage, ABmpLosesItsFileHeaderAndAnyGapBeforeThePixels) {
    for (const std::uint32_t gap : {0u, 6u}) {
        const Bytes bmp = make_bmp(3, 2, gap);
        Result<Bytes> dib = splash_from_bmp(bmp, "splash.bmp");
        ASSERT_TRUE(dib.ok()) << dib.message();
        Bytes expected(bmp.begin() + 14, bmp.begin() + 54);
        expected.insert(expected.end(), bmp.begin() + 54 + gap, bmp.end());
        EXPECT_EQ(*dib, expected);
        EXPECT_EQ(dib->size(), 40u + 2 * 12);
    }
    Result<Bytes> top_down = splash_from_bmp(make_bmp(3, -2), "splash.bmp");
    ASSERT_TRUE(top_down.ok());
    EXPECT_EQ(read_dib_info(*top_down)->height, -2);
}

TEST(SplashImage, BrokenImagesAreRefused) {
    struct Case {
        Bytes file;
        const char* message;
    } cases[] = {
        {[] {
             Bytes b = make_bmp(3, 2);
             b.resize(b.size() - 1);
             return b;
         }(),
         "splash.bmp: its pixels lie outside the file"},
        {[] {
             Bytes b = make_bmp(3, 2);
             write_u32(b, 14 + 16, 1);
             return b;
         }(),
         "splash.bmp: is compressed (method 1); save it as an uncompressed bitmap"},
        {[] {
             Bytes b = make_bmp(3, 2);
             write_u16(b, 14 + 14, 7);
             return b;
         }(),
         "splash.bmp: has 7 bits per pixel"},
        {[] {
             Bytes b = make_bmp(3, 2);
             write_u32(b, 14, 12);
             return b;
         }(),
         "splash.bmp: has a bitmap header of 12 bytes"},
        {[] {
             Bytes b = make_bmp(3, 2);
             write_u32(b, 14 + 4, 0);
             return b;
         }(),
         "splash.bmp: is 0 x 2 pixels; each side must be 1 to 4096"},
        {[] {
             Bytes b = make_bmp(3, 2);
             write_u16(b, 14 + 12, 2);
             return b;
         }(),
         "splash.bmp: its bitmap header has 2 planes, not 1"},
        {Bytes{'B', 'M', 0}, "splash.bmp: is not a bitmap file (no BM header)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_THAT(splash_from_bmp(c.file, "splash.bmp").message(), HasSubstr(c.message));
    }
    Bytes png = make_png(1, 1, Bytes{1, 2, 3, 4});
    png.resize(png.size() - 20);
    EXPECT_THAT(splash_from_png(png, "splash.png").message(),
                HasSubstr("splash.png: cannot be decoded as a png"));
    EXPECT_THAT(splash_from_png(Bytes(30, 'x'), "splash.png").message(),
                HasSubstr("splash.png: cannot be read as a png"));
    // A data chunk that claims 2 GiB in a file of a few dozen bytes is
    // refused before the decoder sizes a buffer from it.
    Bytes claims = make_png(2, 2, Bytes(16, 7));
    const std::string text(claims.begin(), claims.end());
    const std::size_t type = text.find("IDAT");
    ASSERT_NE(type, std::string::npos);
    claims[type - 4] = 0x80;  // the high byte of its length
    EXPECT_THAT(splash_from_png(claims, "splash.png").message(),
                HasSubstr("(IDAT) claims 2147"));
    EXPECT_THAT(splash_from_png(claims, "splash.png").message(),
                HasSubstr("splash.png: cannot be decoded as a png: chunk "));
}

}  // namespace
}  // namespace packer
