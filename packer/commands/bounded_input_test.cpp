// Inputs that would hold the packer or make it take unbounded memory: image
// bombs whose sides are read before a pixel is decoded, and pipes and
// devices refused before they are read. Each runs the packer binary as a
// child of its own, whose peak memory the test reads from wait4, and which
// is ended after a time-out instead of holding the test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <zlib.h>

#include <chrono>
#include <functional>
#include <thread>

#include "packer/base/test_support.h"

// POSIX leaves it to the program to declare environ. run_measured hands it to posix_spawn, so the
// packer runs with the test's own environment.
extern char** environ;

namespace packer {
namespace {

using ::testing::HasSubstr;
using namespace packer::testing;
namespace fs = std::filesystem;

// What the packer may use at most with any input. A sanitizer build's
// packer keeps shadow memory and quarantined blocks besides: the bound is
// the plain build's.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kMemoryBoundKiB = 1L << 40;
#else
// 256 MiB. The 16384 x 16384 bomb takes 768 MiB even at three bytes a pixel, so a packer that
// decoded it whole would go past the bound, while a 4096 x 4096 splash at four bytes a pixel takes
// 64 MiB and leaves room for the rest.
constexpr long kMemoryBoundKiB = 256 * 1024;
#endif

// The defaults describe a child that never started. A status of -1 also stands for one ended by a
// signal, so it cannot be mistaken for an exit status, which is 0 to 255.
struct Child {
    int status = -1;
    bool timed_out = false;
    long peak_kib = 0;
    std::string err;
};

// Runs the packer in `folder` with its error output in a file, waits at
// most 20 s and reads the child's own peak resident size.
Child run_measured(const std::vector<std::string>& arguments, const fs::path& folder) {
    const fs::path err = folder / ".stderr";
    std::vector<std::string> argv = {corvanel_binary().string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of argv, which must neither grow nor change until the
    // spawn is done. posix_spawn finds the end of the list by the null pointer.
    std::vector<char*> args;
    for (std::string& argument : argv) args.push_back(argument.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they are added. The change of folder lets arguments such as
    // app.jar be relative, but it also comes before the open of the error file, so `folder` must
    // be an absolute path.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // O_TRUNC empties the file at each run; without it the end of a longer message from an earlier
    // case could satisfy a later one.
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    Child child;
    const int started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number; there is no child to wait for then.
    if (started != 0) return child;
    int status = 0;
    rusage usage{};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // With WNOHANG wait4 gives 0 while the child still runs, so the loop ends once it is reaped.
    // The usage is that of this child alone; RUSAGE_CHILDREN would give the largest of all
    // children so far, and one heavy case would spoil those after it.
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            child.timed_out = true;
            kill(pid, SIGKILL);
            // The second wait blocks until the killed child is reaped, which leaves no zombie and
            // fills in its status and usage.
            wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    child.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Linux counts ru_maxrss in KiB, the unit of the bound.
    child.peak_kib = usage.ru_maxrss;
    const Bytes text = read_file(err);
    child.err.assign(text.begin(), text.end());
    return child;
}

// Appends one PNG chunk: the length of the data, the four letters of the type, the data and a
// checksum. An empty `data` is valid and gives the 12 bytes of an IEND.
void append_chunk(Bytes& png, const char* type, const Bytes& data) {
    const std::uint32_t size = static_cast<std::uint32_t>(data.size());
    // PNG numbers are big-endian: 16384 is 0x4000 and goes out as 00 00 40 00.
    for (int i = 3; i >= 0; --i) png.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    // The checksum covers type and data but not the length, so it begins at `start` and runs over
    // size + 4 bytes.
    const std::uint32_t crc =
        static_cast<std::uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(size + 4)));
    for (int i = 3; i >= 0; --i) png.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
}

// A real PNG of `side` x `side` black RGB pixels: under a megabyte for
// 16,384 a side, gigabytes once decoded.
Bytes black_png(std::uint32_t side) {
    Bytes header;
    for (const std::uint32_t value : {side, side})
        for (int i = 3; i >= 0; --i) header.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    // Eight bits a sample and colour type 2, which is RGB; the zeros are the standard compression
    // and filter methods and no interlacing.
    header.insert(header.end(), {8, 2, 0, 0, 0});
    z_stream stream{};
    deflateInit(&stream, 9);
    // Each row is a filter byte, 0 for none, and three bytes a pixel: 49,153 bytes for a side of
    // 16384. The same row is fed `side` times, so the test never holds the decoded image itself.
    const Bytes row(1 + std::size_t{side} * 3, 0);
    Bytes data;
    std::uint8_t out[1 << 16];
    for (std::uint32_t y = 0; y < side; ++y) {
        stream.next_in = const_cast<std::uint8_t*>(row.data());
        stream.avail_in = static_cast<uInt>(row.size());
        // Only the last row finishes the stream; a finish before it would end the data short of
        // the height the header states.
        const int flush = y + 1 == side ? Z_FINISH : Z_NO_FLUSH;
        // A full output buffer may mean that more is waiting, so deflate is called again until it
        // leaves room. By then it has taken the whole row.
        do {
            stream.next_out = out;
            stream.avail_out = sizeof out;
            deflate(&stream, flush);
            data.insert(data.end(), out, out + (sizeof out - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    append_chunk(png, "IHDR", header);
    append_chunk(png, "IDAT", data);
    append_chunk(png, "IEND", {});
    return png;
}

class BoundedInput : public ScratchTest {
   protected:
    void SetUp() override {
        ScratchTest::SetUp();
        write_file(path("app.jar"), make_jar("demo.Main"));
    }
};

TEST_F(BoundedInput, ImageBombsAreRefusedBeforeDecodingAndTheLargestSplashStaysInBounds) {
    const Bytes bomb = black_png(16384);
    write_file(path("bomb.png"), bomb);
    write_file(path("bomb.ico"), make_ico({bomb}, {0}));
    // 4096 is the largest side allowed, so this one is accepted and shows the memory of a splash
    // that is really processed.
    write_file(path("largest.png"), black_png(4096));
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        // Status and message go together: the accepted case has an empty message, which every
        // error output contains.
        int status;
        const char* message;
    };
    const std::vector<std::string> wrap = {"wrap", "--jar", "app.jar", "--out", "app.exe",
                                           "--set", "min_version=1.8"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> all = wrap;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const Case cases[] = {
        {"a splash of 16384 pixels a side",
         with({"--splash", "bomb.png", "--set", "splash_timeout=5"}), 2,
         "bomb.png: is 16384 x 16384 pixels; each side must be 1 to 4096"},
        {"a 200 % splash of 16384 pixels a side",
         with({"--splash", "largest.png", "--splash-200", "bomb.png", "--set", "splash_timeout=5"}),
         2, "bomb.png: is 16384 x 16384 pixels; each side must be 1 to 4096"},
        {"an icon holding that png", with({"--icon", "bomb.ico"}), 2,
         "bomb.ico: image 1 is 16384 x 16384 pixels; an icon is 1 to 256 pixels a side"},
        {"the largest splash taken", with({"--splash", "largest.png", "--set", "splash_timeout=5"}),
         0, ""},
    };
    for (const Case& c : cases) {
        const Child child = run_measured(c.arguments, dir_);
        EXPECT_FALSE(child.timed_out) << c.what;
        EXPECT_EQ(child.status, c.status) << c.what << ": " << child.err;
        EXPECT_THAT(child.err, HasSubstr(c.message)) << c.what;
        EXPECT_LT(child.peak_kib, kMemoryBoundKiB) << c.what;
        RecordProperty(std::string("peak KiB, ") + c.what, std::to_string(child.peak_kib));
        std::printf("%s: peak %ld KiB\n", c.what, child.peak_kib);
    }
    // Written by the last case, the only one expected to succeed.
    EXPECT_EQ(fs::exists(path("app.exe")), true);
}

// A pipe with no writer would hold an open() for ever; a device would give
// bytes for ever. Each is refused by name, without waiting.
TEST_F(BoundedInput, PipesAndDevicesAreRefusedWithoutBeingRead) {
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    // The same jar wraps without trouble, so the refusals below come from the pipe or device. This
    // run writes app.exe, which keeps out.exe free for the check in the loop.
    ASSERT_EQ(corvanel({"wrap", "--jar", "app.jar", "--out", "app.exe"}, dir_).status, 0);
    write_text(path("pipe.toml"), "jar = \"pipe\"\n");
    // A valid base splash, so that the 150 % case can fail only on its pipe.
    write_file(path("splash.png"), make_png(3, 2, Bytes(3 * 2 * 4, 200)));
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {"a jar", {"wrap", "--jar", "pipe", "--out", "out.exe"}, "pipe: is not a regular file"},
        {"a jar from the config", {"wrap", "pipe.toml", "--out", "out.exe"}, "pipe: is not a regular"},
        {"a config file", {"wrap", "pipe"}, "pipe: is not a regular file"},
        {"an icon", {"wrap", "--jar", "app.jar", "--out", "out.exe", "--icon", "pipe"},
         "pipe: is not a regular file"},
        {"a splash",
         {"wrap", "--jar", "app.jar", "--out", "out.exe", "--splash", "pipe", "--set",
          "splash_timeout=5"},
         "pipe: is not a regular file"},
        {"a 150 % splash",
         {"wrap", "--jar", "app.jar", "--out", "out.exe", "--splash", "splash.png", "--splash-150",
          "pipe", "--set", "splash_timeout=5"},
         "pipe: is not a regular file"},
        {"a stub", {"wrap", "--stub", "pipe", "--jar", "app.jar", "--out", "out.exe"},
         "pipe: is not a regular file"},
        {"show's input", {"show", "pipe"}, "pipe: is not a regular file"},
        {"check's input", {"check", "pipe"}, "pipe: is not a regular file"},
        {"a device as the jar", {"wrap", "--jar", "/dev/zero", "--out", "out.exe"},
         "/dev/zero: is not a regular file"},
    };
    for (const Case& c : cases) {
        const Child child = run_measured(c.arguments, dir_);
        EXPECT_FALSE(child.timed_out) << c.what;
        // A killed child has status -1 and would pass here, which is why the time-out and the
        // message are checked too.
        EXPECT_NE(child.status, 0) << c.what;
        EXPECT_THAT(child.err, HasSubstr(c.message)) << c.what;
        EXPECT_FALSE(fs::exists(path("out.exe"))) << c.what;
    }
}

}  // namespace
}  // namespace packer
