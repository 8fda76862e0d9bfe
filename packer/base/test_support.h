// Helpers shared by the packer's tests: a scratch folder per test, small
// ZIP, icon and image files made in memory, and running the packer binary.
#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "packer/base/le_bytes.h"

namespace packer::testing {

inline std::filesystem::path binary_dir() { return CORVANEL_BINARY_DIR; }
inline std::filesystem::path corvanel_binary() { return binary_dir() / "bin" / "corvanel"; }
inline std::filesystem::path sample_jar() { return binary_dir() / "sample" / "hello.jar"; }

inline void write_file(const std::filesystem::path& path, ByteView data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A fresh folder under the build folder, named after the running test and
// removed when the test ends.
class ScratchTest : public ::testing::Test {
   protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir_ = binary_dir() / "packer-tests" / name;
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        if (!HasFailure()) std::filesystem::remove_all(dir_);
    }
    std::filesystem::path path(const std::string& name) const { return dir_ / name; }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path dir_;
};

struct ZipEntry {
    std::string name;
    std::string content;
    bool deflate = false;
};

// A ZIP as the jar tool writes it: local headers, central directory, end
// record with no comment.
inline Bytes make_zip(const std::vector<ZipEntry>& entries) {
    Bytes out;
    Bytes directory;
    for (const ZipEntry& entry : entries) {
        std::string data = entry.content;
        if (entry.deflate) {
            z_stream stream{};
            deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                         Z_DEFAULT_STRATEGY);
            std::string packed(deflateBound(&stream, entry.content.size()), '\0');
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entry.content.data()));
            stream.avail_in = static_cast<uInt>(entry.content.size());
            stream.next_out = reinterpret_cast<Bytef*>(packed.data());
            stream.avail_out = static_cast<uInt>(packed.size());
            deflate(&stream, Z_FINISH);
            packed.resize(stream.total_out);
            deflateEnd(&stream);
            data = packed;
        }
        const std::uint32_t crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(entry.content.data()),
                  static_cast<uInt>(entry.content.size())));
        const std::uint32_t local_offset = static_cast<std::uint32_t>(out.size());
        const std::uint16_t method = entry.deflate ? 8 : 0;
        append_u32(out, 0x04034b50);
        append_u16(out, 20);
        append_u16(out, 0);
        append_u16(out, method);
        append_u32(out, 0);
        append_u32(out, crc);
        append_u32(out, static_cast<std::uint32_t>(data.size()));
        append_u32(out, static_cast<std::uint32_t>(entry.content.size()));
        append_u16(out, static_cast<std::uint16_t>(entry.name.size()));
        append_u16(out, 0);
        out.insert(out.end(), entry.name.begin(), entry.name.end());
        out.insert(out.end(), data.begin(), data.end());

        append_u32(directory, 0x02014b50);
        append_u16(directory, 20);
        append_u16(directory, 20);
        append_u16(directory, 0);
        append_u16(directory, method);
        append_u32(directory, 0);
        append_u32(directory, crc);
        append_u32(directory, static_cast<std::uint32_t>(data.size()));
        append_u32(directory, static_cast<std::uint32_t>(entry.content.size()));
        append_u16(directory, static_cast<std::uint16_t>(entry.name.size()));
        append_u16(directory, 0);
        append_u16(directory, 0);
        append_u16(directory, 0);
        append_u16(directory, 0);
        append_u32(directory, 0);
        append_u32(directory, local_offset);
        directory.insert(directory.end(), entry.name.begin(), entry.name.end());
    }
    const std::uint32_t directory_offset = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    append_u32(out, 0x06054b50);
    append_u16(out, 0);
    append_u16(out, 0);
    append_u16(out, static_cast<std::uint16_t>(entries.size()));
    append_u16(out, static_cast<std::uint16_t>(entries.size()));
    append_u32(out, static_cast<std::uint32_t>(directory.size()));
    append_u32(out, directory_offset);
    append_u16(out, 0);
    return out;
}

// A jar whose manifest names `main_class` and which holds that class.
inline Bytes make_jar(const std::string& main_class = "demo.Main", bool deflate = true) {
    std::string class_file = main_class;
    std::replace(class_file.begin(), class_file.end(), '.', '/');
    return make_zip({{"META-INF/MANIFEST.MF",
                      "Manifest-Version: 1.0\r\nMain-Class: " + main_class + "\r\n\r\n", deflate},
                     {class_file + ".class", std::string(200, 'x'), true}});
}

// A bitmap icon image: BITMAPINFOHEADER, pixels and mask of `side` pixels.
inline Bytes make_icon_image(std::uint32_t side, std::uint8_t shade) {
    Bytes image;
    append_u32(image, 40);
    append_u32(image, side);
    append_u32(image, side * 2);
    append_u16(image, 1);
    append_u16(image, 32);
    for (int i = 0; i < 6; ++i) append_u32(image, 0);
    image.resize(image.size() + side * side * 4, shade);
    image.resize(image.size() + side * ((side + 31) / 32 * 4), 0);
    return image;
}

inline Bytes make_ico(const std::vector<Bytes>& images, const std::vector<std::uint8_t>& sides) {
    Bytes out;
    append_u16(out, 0);
    append_u16(out, 1);
    append_u16(out, static_cast<std::uint16_t>(images.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        out.push_back(sides[i]);
        out.push_back(sides[i]);
        out.push_back(0);
        out.push_back(0);
        append_u16(out, 1);
        append_u16(out, 32);
        append_u32(out, static_cast<std::uint32_t>(images[i].size()));
        append_u32(out, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const Bytes& image : images) out.insert(out.end(), image.begin(), image.end());
    return out;
}

// An RGBA PNG of `width` x `height` from rows of RGBA bytes, top row first.
inline Bytes make_png(std::uint32_t width, std::uint32_t height, const Bytes& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    Bytes out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr);
    out.resize(size);
    return out;
}

// A 24-bit bottom-up .bmp; `gap` bytes between the header and the pixels.
inline Bytes make_bmp(std::int32_t width, std::int32_t height, std::uint32_t gap = 0) {
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) / 4 * 4;
    const std::uint32_t pixels = stride * static_cast<std::uint32_t>(height < 0 ? -height : height);
    Bytes out;
    out.push_back('B');
    out.push_back('M');
    append_u32(out, 14 + 40 + gap + pixels);
    append_u32(out, 0);
    append_u32(out, 14 + 40 + gap);
    append_u32(out, 40);
    append_u32(out, static_cast<std::uint32_t>(width));
    append_u32(out, static_cast<std::uint32_t>(height));
    append_u16(out, 1);
    append_u16(out, 24);
    for (int i = 0; i < 6; ++i) append_u32(out, 0);
    out.resize(out.size() + gap, 0xEE);
    for (std::uint32_t i = 0; i < pixels; ++i) out.push_back(static_cast<std::uint8_t>(i));
    return out;
}

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a shell command line, capturing both output streams.
inline RunResult run(const std::string& command, const std::filesystem::path& scratch) {
    const std::filesystem::path out = scratch / ".stdout";
    const std::filesystem::path err = scratch / ".stderr";
    const int raw =
        std::system((command + " >'" + out.string() + "' 2>'" + err.string() + "'").c_str());
    RunResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const Bytes out_bytes = read_file(out);
    const Bytes err_bytes = read_file(err);
    result.out.assign(out_bytes.begin(), out_bytes.end());
    result.err.assign(err_bytes.begin(), err_bytes.end());
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return result;
}

inline std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

}  // namespace packer::testing

namespace packer::testing {

// Quotes one argument for the shell.
inline std::string shell_quote(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs the packer binary in `folder` with `arguments`.
inline RunResult corvanel(const std::vector<std::string>& arguments,
                          const std::filesystem::path& folder) {
    std::string command =
        "cd " + shell_quote(folder.string()) + " && " + shell_quote(corvanel_binary().string());
    for (const std::string& argument : arguments) command += " " + shell_quote(argument);
    return run(command, folder);
}

}  // namespace packer::testing
