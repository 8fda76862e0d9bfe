#include "tests/rig/screenshot.h"

#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/rig/host_process.h"
#include "tests/rig/wine_session.h"

namespace rig {

namespace fs = std::filesystem;

namespace {

// ImageMagick's own convert (a different `convert` may come first on the
// PATH).
std::string convert_program() {
    return fs::exists("/usr/bin/convert") ? "/usr/bin/convert" : "convert";
}

void run_convert(const std::string& from, const std::string& to, const fs::path& log) {
    HostCommand command;
    command.argv = {convert_program(), from, to};
    command.environment = host_environment();
    command.output = log;
    fs::remove(log);
    HostResult result = run_host(command, 60000);
    if (result.status != 0) {
        std::ifstream in(log, std::ios::binary);
        std::ostringstream said;
        said << in.rdbuf();
        throw std::runtime_error("convert " + from + " " + to + " failed (" +
                                 std::to_string(result.status) +
                                 (result.timed_out ? ", timed out" : "") + "): " + said.str());
    }
    fs::remove(log);
}

// Skips blanks and "#" comments of a PPM header, then reads a number.
int header_number(std::istream& in) {
    for (;;) {
        int c = in.peek();
        if (c == '#') {
            std::string comment;
            std::getline(in, comment);
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            in.get();
        } else {
            break;
        }
    }
    int value = -1;
    in >> value;
    return value;
}

// Takes a shot every INTERVAL seconds until the file "stop" appears in the
// folder, COUNT at most, and lists each with the microseconds since the
// series began, before and after the capture. A shot is written under a
// temporary name and renamed once xwd has succeeded, so that every shot
// listed is complete; a capture that failed is logged and taken again.
const char kShotScript[] = R"sh(folder=$1; count=$2; interval=$3; display=$4
origin=$(date +%s%N)
i=0
while [ "$i" -lt "$count" ] && [ ! -e "$folder/stop" ]; do
  begin=$(date +%s%N)
  if xwd -root -display "$display" -silent -out "$folder/partial.xwd"; then
    end=$(date +%s%N)
    mv "$folder/partial.xwd" "$folder/shot$i.xwd"
    echo "$i $(( (begin - origin) / 1000 )) $(( (end - origin) / 1000 ))" >> "$folder/shots.txt"
    i=$((i + 1))
  else
    echo "shot $i: xwd failed with $?" >&2
  fi
  sleep "$interval"
done
rm -f "$folder/partial.xwd"
: > "$folder/shots.done"
)sh";

}  // namespace

Picture read_ppm(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic;
    Picture picture;
    picture.width = header_number(in);
    picture.height = header_number(in);
    const int maximum = header_number(in);
    in.get();  // the one blank after the header
    if (!in || magic != "P6" || picture.width <= 0 || picture.height <= 0 || maximum != 255) {
        throw std::runtime_error(path.string() + ": not a binary 8-bit PPM");
    }
    picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
    in.read(reinterpret_cast<char*>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()));
    if (!in) throw std::runtime_error(path.string() + ": the pixels are cut short");
    return picture;
}

Picture read_screenshot(const fs::path& xwd, const fs::path& png) {
    fs::path ppm = xwd;
    ppm.replace_extension(".ppm");
    fs::path log = xwd;
    log.replace_extension(".convert.txt");
    run_convert("xwd:" + xwd.string(), "ppm:" + ppm.string(), log);
    if (!png.empty()) run_convert("xwd:" + xwd.string(), "png:" + png.string(), log);
    Picture picture = read_ppm(ppm);
    fs::remove(ppm);
    return picture;
}

size_t differing_pixels(const Picture& screen, const Picture& image, int x, int y, int width,
                        int height) {
    size_t differing = 0;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const int sx = x + column;
            const int sy = y + row;
            if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height) {
                ++differing;
                continue;
            }
            const uint8_t* a = screen.at(sx, sy);
            const uint8_t* b = image.at(column, row);
            if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) ++differing;
        }
    }
    return differing;
}

namespace {

bool same(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

bool same_and(const uint8_t* pixel, const std::vector<const uint8_t*>& merged) {
    for (int channel = 0; channel < 3; ++channel) {
        uint8_t value = 0xFF;
        for (const uint8_t* source : merged) value &= source[channel];
        if (pixel[channel] != value) return false;
    }
    return true;
}

// Whether `pixel` can stand for the image near (sx, sy): one of the 3 x 3
// pixels around it, or the AND of two neighbours or of a 2 x 2 block.
bool stands_for(const uint8_t* pixel, const Picture& image, int sx, int sy) {
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < image.width && y < image.height; };
    for (int y = sy - 1; y <= sy + 1; ++y) {
        for (int x = sx - 1; x <= sx + 1; ++x) {
            if (!inside(x, y)) continue;
            if (same(pixel, image.at(x, y))) return true;
            const bool right = inside(x + 1, y) && x + 1 <= sx + 1;
            const bool below = inside(x, y + 1) && y + 1 <= sy + 1;
            if (right && same_and(pixel, {image.at(x, y), image.at(x + 1, y)})) return true;
            if (below && same_and(pixel, {image.at(x, y), image.at(x, y + 1)})) return true;
            if (right && below &&
                same_and(pixel, {image.at(x, y), image.at(x + 1, y), image.at(x, y + 1),
                                 image.at(x + 1, y + 1)})) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

size_t unlike_stretched(const Picture& screen, const Picture& image, int x, int y, int width,
                        int height) {
    if (width == image.width && height == image.height) {
        return differing_pixels(screen, image, x, y, width, height);
    }
    size_t unlike = 0;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const int px = x + column;
            const int py = y + row;
            if (px < 0 || py < 0 || px >= screen.width || py >= screen.height) {
                ++unlike;
                continue;
            }
            // The image pixel under the centre of this screen pixel.
            const int sx = static_cast<int>((2LL * column + 1) * image.width / (2LL * width));
            const int sy = static_cast<int>((2LL * row + 1) * image.height / (2LL * height));
            if (!stands_for(screen.at(px, py), image, sx, sy)) ++unlike;
        }
    }
    return unlike;
}

std::vector<Place> find_image(const Picture& screen, const Picture& image, int width, int height,
                              size_t limit) {
    std::vector<Place> places;
    const size_t row_bytes = static_cast<size_t>(width) * 3;
    for (int y = 0; y + height <= screen.height; ++y) {
        for (int x = 0; x + width <= screen.width; ++x) {
            if (std::memcmp(screen.at(x, y), image.at(0, 0), row_bytes) != 0) continue;
            if (differing_pixels(screen, image, x, y, width, height) != 0) continue;
            places.push_back({x, y});
            if (places.size() >= limit) return places;
        }
    }
    return places;
}

ShotSeries::ShotSeries(const fs::path& folder, int count, int interval_ms) : folder_(folder) {
    fs::create_directories(folder_);
    fs::remove(folder_ / "shots.txt");
    fs::remove(folder_ / "shots.done");
    fs::remove(folder_ / "stop");
    std::ostringstream interval;
    interval << interval_ms / 1000.0;
    HostCommand command;
    command.argv = {"sh", "-c", kShotScript, "shots", folder_.string(), std::to_string(count),
                    interval.str(), session().display};
    command.environment = host_environment();
    command.output = folder_ / "shots.log";
    command.end_with_rig = true;
    pid_ = start_host(command);
}

ShotSeries::~ShotSeries() {
    if (pid_ <= 0) return;
    // Ended only while it is still our running child: once reaped, its id
    // may belong to another process.
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == 0) end_host(pid_);
}

std::vector<Shot> ShotSeries::finish(int timeout_ms) {
    std::ofstream(folder_ / "stop").flush();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!fs::exists(folder_ / "shots.done") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The shell may already have been reaped by the rig while a launcher
    // ran; then this gives at once.
    wait_host(pid_, 5000);
    pid_ = -1;
    std::vector<Shot> shots;
    std::ifstream list(folder_ / "shots.txt");
    int index = 0;
    double start_us = 0;
    double end_us = 0;
    while (list >> index >> start_us >> end_us) {
        shots.push_back({folder_ / ("shot" + std::to_string(index) + ".xwd"), start_us / 1000.0,
                         end_us / 1000.0});
    }
    return shots;
}

}  // namespace rig
