// Screenshots of the rig's display: a series taken in the background while a
// launcher runs (xwd of the root window), turned into RGB pictures with
// ImageMagick, and the pixel comparison of a picture against an image.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace rig {

// 8-bit RGB pixels, rows top-down.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// Reads a binary PPM (P6, maximum 255).
Picture read_ppm(const std::filesystem::path& path);
// Turns a screenshot file (xwd) into a picture, through ImageMagick; also
// writes `png` when it is given.
Picture read_screenshot(const std::filesystem::path& xwd, const std::filesystem::path& png = {});

// How many pixels of the top-left `width` x `height` part of `image` differ
// from `screen` when that part is laid at (x, y); pixels off the screen
// count as differing.
size_t differing_pixels(const Picture& screen, const Picture& image, int x, int y, int width,
                        int height);
// How many pixels of the `width` x `height` area at (x, y) of `screen` are
// not the whole of `image` stretched to that size as the platform's default
// stretch mode does it: each pixel is one of the image's pixels next to the
// scaled place, or where pixels were merged, the AND of neighbouring ones.
// At the image's own size every pixel must be the image's, unchanged.
size_t unlike_stretched(const Picture& screen, const Picture& image, int x, int y, int width,
                        int height);
// Every place where the top-left `width` x `height` part of `image` lies in
// the screen unchanged (at most `limit` places).
struct Place {
    int x;
    int y;
};
std::vector<Place> find_image(const Picture& screen, const Picture& image, int width, int height,
                              size_t limit = 4);

// One screenshot of a series: its file and when it was taken, in ms since
// the series began (the start and the end of the capture).
struct Shot {
    std::filesystem::path file;
    double start_ms;
    double end_ms;
};

// A series of screenshots of the rig's display taken in the background by a
// host shell, one every `interval_ms` until `finish` (`count` at most), into
// `folder`.
class ShotSeries {
public:
    ShotSeries(const std::filesystem::path& folder, int count, int interval_ms);
    ~ShotSeries();
    ShotSeries(const ShotSeries&) = delete;
    ShotSeries& operator=(const ShotSeries&) = delete;

    // Ends the series after the shot being taken, waits until it has ended
    // (at most `timeout_ms`) and gives the shots taken, each complete.
    std::vector<Shot> finish(int timeout_ms);

private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
};

}  // namespace rig
