#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

extern const std::uint8_t kLauncherImage[];
extern const std::size_t kLauncherImage_size;

TEST(LauncherImage, IsEmbeddedAsAPortableExecutable) {
    ASSERT_GT(kLauncherImage_size, 64u);
    EXPECT_EQ(kLauncherImage[0], 'M');
    EXPECT_EQ(kLauncherImage[1], 'Z');
}
