#include "packer/base/file_io.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <random>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace packer {
namespace {

// At most this much in one call of the kernel's copy.
constexpr std::size_t kKernelCopy = 64 << 20;
// The buffer a copy through the packer reads into and writes from.
constexpr std::size_t kCopyChunk = 128 << 10;
constexpr char kNotRegular[] = "is not a regular file (a pipe, a device or a socket); give a file";

int seek(std::FILE* file, std::uint64_t offset) {
#ifdef _WIN32
    return _fseeki64(file, static_cast<long long>(offset), SEEK_SET);
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET);
#endif
}

std::int64_t tell(std::FILE* file) {
#ifdef _WIN32
    return _ftelli64(file);
#else
    return ::ftello(file);
#endif
}

std::FILE* open_input(const std::filesystem::path& path) {
#ifdef _WIN32
    return _wfopen(path.c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

// A file that did not exist before (errno EEXIST when one is there).
std::FILE* create_new(const std::filesystem::path& path) {
#ifdef _WIN32
    const int fd =
        _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE* file = _fdopen(fd, "wb");
    if (!file) _close(fd);
    return file;
#else
    return std::fopen(path.c_str(), "wbx");
#endif
}

// Moves the finished file onto its target in one step, replacing it.
Status replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef _WIN32
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    const DWORD code = GetLastError();
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
        code == ERROR_ACCESS_DENIED)
        return error(display_name(to) +
                     ": cannot be replaced: it is in use (a running program, or open in one) "
                     "or read-only; it was left as it was");
    return error(display_name(to) + ": cannot rename the finished file onto it: " +
                 lower_first(std::system_category().message(static_cast<int>(code))));
#else
    std::error_code code;
    std::filesystem::rename(from, to, code);
    if (code)
        return error(display_name(to) +
                     ": cannot rename the finished file onto it: " + lower_first(code.message()));
    return {};
#endif
}

std::string random_suffix() {
    static std::mt19937_64 generator{std::random_device{}()};
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (int i = 0; i < 8; ++i) suffix += kDigits[generator() % 36];
    return suffix;
}

// The finished file gets the mode of the file it replaces, or, as a
// compiler's output does, read (and for a program execute) for all less
// the umask.
bool set_output_mode(const std::filesystem::path& temporary, const std::filesystem::path& target,
                     bool program) {
#ifndef _WIN32
    struct stat existing {};
    mode_t mode = 0;
    if (::stat(target.string().c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        mode = existing.st_mode & 0777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = (program ? 0755 : 0644) & ~mask;
    }
    return ::chmod(temporary.string().c_str(), mode) == 0;
#else
    (void)temporary;
    (void)target;
    (void)program;
    return true;
#endif
}

}  // namespace

std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string display_name(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string lower_first(std::string text) {
    // "FILE is required" keeps its capitals; "No such file" does not.
    const bool word_in_capitals =
        text.size() > 1 && std::isupper(static_cast<unsigned char>(text[1]));
    if (!text.empty() && !word_in_capitals)
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

std::string retold(const std::string& message, const std::filesystem::path& from,
                   const std::filesystem::path& to) {
    const std::string old_name = display_name(from);
    if (message.compare(0, old_name.size(), old_name) != 0) return message;
    return display_name(to) + message.substr(old_name.size());
}

std::string system_reason() { return lower_first(std::strerror(errno)); }

InputFile::InputFile(std::FILE* file, std::filesystem::path path, std::uint64_t size)
    : file_(file), path_(std::move(path)), size_(size) {}

InputFile::InputFile(InputFile&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      path_(std::move(other.path_)),
      size_(other.size_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        if (file_) std::fclose(file_);
        file_ = std::exchange(other.file_, nullptr);
        path_ = std::move(other.path_);
        size_ = other.size_;
    }
    return *this;
}

InputFile::~InputFile() {
    if (file_) std::fclose(file_);
}

Result<InputFile> InputFile::open(const std::filesystem::path& path) {
    std::error_code code;
    if (std::filesystem::is_directory(path, code))
        return error(display_name(path) + ": is a folder, not a file");
#ifdef _WIN32
    const std::filesystem::file_status status = std::filesystem::status(path, code);
    if (!code && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return error(display_name(path) + ": " + kNotRegular);
    std::FILE* file = open_input(path);
    if (!file) return error(display_name(path) + ": cannot open: " + system_reason());
    const std::uintmax_t size = std::filesystem::file_size(path, code);
    if (code) {
        std::fclose(file);
        return error(display_name(path) + ": cannot read its size: " + lower_first(code.message()));
    }
    return InputFile(file, path, size);
#else
    // Opened without waiting, so that a pipe with no writer cannot hold the
    // packer, and looked at before a byte is read: a pipe or a device has
    // no size to check and could give bytes for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return error(display_name(path) + ": cannot open: " + system_reason());
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const bool folder = S_ISDIR(info.st_mode);
        ::close(fd);
        return error(display_name(path) + ": " + (folder ? "is a folder, not a file" : kNotRegular));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return error(display_name(path) + ": cannot open: " + system_reason());
    }
    return InputFile(file, path, static_cast<std::uint64_t>(info.st_size));
#endif
}

Result<Bytes> InputFile::read_at(std::uint64_t offset, std::uint64_t count) {
    if (offset > size_ || count > size_ - offset)
        return error(name() + ": file ends before byte " + std::to_string(offset + count));
    Bytes data(count);
    if (count == 0) return data;
    if (seek(file_, offset) != 0 || std::fread(data.data(), 1, count, file_) != count)
        return error(name() + ": cannot read: " + system_reason());
    return data;
}

Result<Bytes> read_small_file(const std::filesystem::path& path, std::uint64_t limit) {
    Result<InputFile> file = InputFile::open(path);
    if (!file) return file.failure();
    if (file->size() > limit)
        return error(file->name() + ": is " + std::to_string(file->size()) +
                     " bytes long; at most " + std::to_string(limit) + " are accepted");
    return file->read_at(0, file->size());
}

Result<Bytes> read_stream(const std::filesystem::path& path, std::uint64_t limit) {
    std::error_code code;
    if (std::filesystem::is_directory(path, code))
        return error(display_name(path) + ": is a folder, not a file");
    std::FILE* file = open_input(path);
    if (!file) return error(display_name(path) + ": cannot open: " + system_reason());
    Bytes data;
    std::uint8_t chunk[4096];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        data.insert(data.end(), chunk, chunk + got);
        if (data.size() > limit) {
            std::fclose(file);
            return error(display_name(path) + ": holds more than " + std::to_string(limit) +
                         " bytes");
        }
        if (got < sizeof chunk) break;
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return error(display_name(path) + ": cannot read: " + system_reason());
    return data;
}

OutputFile::OutputFile(std::FILE* file, std::filesystem::path temporary,
                       std::filesystem::path target, bool program)
    : file_(file),
      program_(program),
      temporary_(std::move(temporary)),
      target_(std::move(target)),
      guard_(temporary_) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      program_(other.program_),
      temporary_(std::move(other.temporary_)),
      target_(std::move(other.target_)),
      guard_(std::move(other.guard_)) {}

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
}

namespace {

// The folder the output goes in, made when it is missing.
Status make_output_folder(const std::filesystem::path& target) {
    std::error_code code;
    if (std::filesystem::is_directory(target, code))
        return error(display_name(target) + ": is a folder");
    const std::filesystem::path folder = target.parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, code)) {
        std::filesystem::create_directories(folder, code);
        if (code)
            return error(display_name(target) +
                         ": cannot create its folder: " + lower_first(code.message()));
    }
    return {};
}

std::filesystem::path temporary_beside(const std::filesystem::path& target) {
    return target.parent_path() /
           path_from_utf8("." + display_name(target.filename()) + "." + random_suffix() + ".tmp");
}

}  // namespace

Result<OutputFile> OutputFile::create_beside(const std::filesystem::path& target, bool program) {
    if (Status folder = make_output_folder(target); !folder) return folder.failure();
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::filesystem::path temporary = temporary_beside(target);
        // "x": never reuse a file that is already there.
        std::FILE* file = create_new(temporary);
        if (file) return OutputFile(file, temporary, target, program);
        if (errno != EEXIST) break;
    }
    return error(display_name(target) + ": cannot create a file beside it: " + system_reason());
}

Result<std::filesystem::path> unused_name_beside(const std::filesystem::path& target) {
    if (Status folder = make_output_folder(target); !folder) return folder.failure();
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::filesystem::path temporary = temporary_beside(target);
        std::error_code code;
        if (!std::filesystem::exists(std::filesystem::symlink_status(temporary, code)))
            return temporary;
    }
    return error(display_name(target) + ": cannot find a free name beside it");
}

Status OutputFile::write(ByteView data) {
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), file_) != data.size())
        return error(display_name(target_) + ": cannot write: " + system_reason());
    return {};
}

Status OutputFile::read_exactly(InputFile& input, std::uint8_t* into, std::size_t count,
                                std::uint64_t offset) {
#ifdef _WIN32
    if (seek(input.file_, offset) != 0 || std::fread(into, 1, count, input.file_) != count)
        return error(input.name() + ": cannot read: " +
                     (std::ferror(input.file_) ? system_reason() : std::string("it ended early")));
#else
    const int from = ::fileno(input.file_);
    while (count > 0) {
        const ssize_t got = ::pread(from, into, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0)
            return error(input.name() + ": cannot read: " +
                         (got < 0 ? system_reason() : std::string("it ended early")));
        into += got;
        offset += static_cast<std::uint64_t>(got);
        count -= static_cast<std::size_t>(got);
    }
#endif
    return {};
}

// At `at`, past the stream (whose buffer is empty here); the caller puts
// the stream where the bytes end.
Status OutputFile::write_exactly(ByteView data, std::int64_t at) {
#ifdef _WIN32
    (void)at;
    return write(data);
#else
    const int to = ::fileno(file_);
    for (std::size_t done = 0; done < data.size();) {
        const ssize_t put = ::pwrite(to, data.data() + done, data.size() - done,
                                     static_cast<off_t>(at + static_cast<std::int64_t>(done)));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return error(display_name(target_) + ": cannot write: " + system_reason());
        done += static_cast<std::size_t>(put);
    }
    return {};
#endif
}

Status OutputFile::write_at(std::uint64_t offset, ByteView data) {
    std::fflush(file_);
    const std::int64_t back = tell(file_);
    if (back >= 0 && offset + data.size() > static_cast<std::uint64_t>(back))
        return error(display_name(target_) + ": cannot write past what is written at byte " +
                     std::to_string(offset));
    const bool written = back >= 0 && seek(file_, offset) == 0 &&
                         std::fwrite(data.data(), 1, data.size(), file_) == data.size() &&
                         seek(file_, static_cast<std::uint64_t>(back)) == 0;
    if (!written) return error(display_name(target_) + ": cannot write: " + system_reason());
    return {};
}

Status OutputFile::copy_from(InputFile& input, std::uint64_t offset, std::uint64_t count,
                             const std::function<void(ByteView)>& seen) {
    if (offset > input.size() || count > input.size() - offset)
        return error(input.name() + ": file ends before byte " + std::to_string(offset + count));
#ifndef _WIN32
    // The kernel copies from file to file without the bytes passing through
    // the packer, and shares the blocks where the file system can. Bytes to
    // be seen must pass through it anyway: the chunks below read each once
    // and write it from where it was seen, which costs less than reading
    // them and having the kernel copy them again. Where the kernel cannot
    // (another file system, an old kernel), the chunks do the rest.
    if (count > 0 && !seen && std::fflush(file_) == 0) {
        const int from = ::fileno(input.file_);
        const int to = ::fileno(file_);
        loff_t in_at = static_cast<loff_t>(offset);
        loff_t out_at = ::ftello(file_);
        bool kernel = out_at >= 0;
        while (kernel && count > 0) {
            const ssize_t copied = ::copy_file_range(from, &in_at, to, &out_at,
                                                     count < kKernelCopy ? count : kKernelCopy, 0);
            if (copied < 0 && errno == EINTR) continue;
            if (copied <= 0) {
                if (copied == 0 || (errno != EXDEV && errno != ENOSYS && errno != EINVAL &&
                                    errno != EOPNOTSUPP && errno != EPERM))
                    return error(input.name() + ": cannot be copied: " +
                                 (copied == 0 ? "it ended early" : system_reason()));
                kernel = false;
                break;
            }
            count -= static_cast<std::uint64_t>(copied);
        }
        if (::fseeko(file_, out_at, SEEK_SET) != 0)
            return error(display_name(target_) + ": cannot write: " + system_reason());
        offset = static_cast<std::uint64_t>(in_at);
    }
#endif
    if (count == 0) return {};
    // Through the packer: one buffer, each chunk read into it once, shown,
    // and written from it. The chunks end on multiples of their size in the
    // output, so that the file system fills whole large pages of it however
    // the copy lies there (the kernel's copy, cut where the input's pages
    // end, does not when the range starts at another place in the output
    // than in the input, and takes half as long again then); and a chunk is
    // small enough to cost few page faults and to stay in the cache from
    // the read to the write.
    std::int64_t out_at = std::fflush(file_) == 0 ? tell(file_) : -1;
    if (out_at < 0) return error(display_name(target_) + ": cannot write: " + system_reason());
    const std::size_t size = static_cast<std::size_t>(count < kCopyChunk ? count : kCopyChunk);
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[size]);
    while (count > 0) {
        std::size_t chunk = kCopyChunk - static_cast<std::size_t>(out_at % kCopyChunk);
        if (chunk > count) chunk = static_cast<std::size_t>(count);
        if (Status read = read_exactly(input, buffer.get(), chunk, offset); !read) return read;
        const ByteView data(buffer.get(), chunk);
        if (seen) seen(data);
        if (Status written = write_exactly(data, out_at); !written) return written;
        offset += chunk;
        out_at += static_cast<std::int64_t>(chunk);
        count -= chunk;
    }
    if (seek(file_, static_cast<std::uint64_t>(out_at)) != 0)
        return error(display_name(target_) + ": cannot write: " + system_reason());
    return {};
}

Status OutputFile::commit() {
    const bool flushed = std::fflush(file_) == 0;
    const std::string reason = flushed ? "" : system_reason();
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    std::error_code code;
    if (!flushed || !closed) {
        std::filesystem::remove(temporary_, code);
        return error(display_name(target_) +
                     ": cannot write: " + (flushed ? system_reason() : reason));
    }
    return move_into_place(temporary_, target_, program_);
}

Status move_into_place(const std::filesystem::path& temporary, const std::filesystem::path& target,
                       bool program) {
    std::error_code code;
    if (!set_output_mode(temporary, target, program)) {
        const std::string reason = system_reason();
        std::filesystem::remove(temporary, code);
        return error(display_name(target) + ": cannot make it executable: " + reason);
    }
    Status replaced = replace_file(temporary, target);
    if (!replaced) std::filesystem::remove(temporary, code);
    return replaced;
}

bool same_file(const std::filesystem::path& left, const std::filesystem::path& right) {
    std::error_code code;
    const bool same = std::filesystem::equivalent(left, right, code);
    return !code && same;
}

}  // namespace packer
