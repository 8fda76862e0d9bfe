// Files as the packer uses them: whole small inputs, random reads from large
// ones, and an output that appears under its name only once it is complete.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "packer/base/interrupts.h"
#include "packer/base/le_bytes.h"
#include "packer/base/result.h"

namespace packer {

// File names are UTF-8 inside the packer on every host: on Windows, where
// paths are wide, these two convert, never through the ANSI code page.
std::filesystem::path path_from_utf8(std::string_view text);
// The name a message uses for a file: the path as the user gave it, UTF-8.
std::string display_name(const std::filesystem::path& path);

// `text` with its first letter in lower case, as every message starts.
std::string lower_first(std::string text);

// `message` about the file `from` told about `to` instead: for a scratch
// copy whose problems are the original's.
std::string retold(const std::string& message, const std::filesystem::path& from,
                   const std::filesystem::path& to);

// The operating system's reason for the last failure, in lower case.
std::string system_reason();

// A regular file, opened for random reads; a pipe, a device or a socket is
// refused without waiting for a writer and before a byte is read.
class InputFile {
   public:
    static Result<InputFile> open(const std::filesystem::path& path);
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    const std::filesystem::path& path() const { return path_; }
    std::string name() const { return display_name(path_); }
    std::uint64_t size() const { return size_; }
    // Exactly `count` bytes from `offset`, or an error when the file is shorter.
    Result<Bytes> read_at(std::uint64_t offset, std::uint64_t count);

   private:
    friend class OutputFile;  // copies from the file's descriptor
    InputFile(std::FILE* file, std::filesystem::path path, std::uint64_t size);
    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
    std::uint64_t size_ = 0;
};

// A whole input of at most `limit` bytes. A pipe or a device is refused
// before it is read (see InputFile::open).
Result<Bytes> read_small_file(const std::filesystem::path& path, std::uint64_t limit);

// The bytes of a file or a pipe, read to its end without asking for a size
// (`--pass-file <(...)`); more than `limit` is an error.
Result<Bytes> read_stream(const std::filesystem::path& path, std::uint64_t limit);

// Written to a fresh temporary file beside the target and renamed onto it by
// commit(); dropped without commit(), the temporary file is removed and the
// target was never touched.
class OutputFile {
   public:
    // A program (the default) is executable; a document is not.
    static Result<OutputFile> create_beside(const std::filesystem::path& target,
                                            bool program = true);
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    ~OutputFile();

    Status write(ByteView data);
    // Copies `count` bytes of `input` from `offset`: by the kernel where it
    // can, else in chunks, never holding more than one; `seen`, when given,
    // is shown each chunk in turn (and the copy is then made in chunks,
    // each read once).
    Status copy_from(InputFile& input, std::uint64_t offset, std::uint64_t count,
                     const std::function<void(ByteView)>& seen = {});
    // Writes `data` over bytes already written from `offset`; later writes
    // go on where they would have.
    Status write_at(std::uint64_t offset, ByteView data);
    Status commit();

   private:
    OutputFile(std::FILE* file, std::filesystem::path temporary, std::filesystem::path target,
               bool program);
    void discard();
    static Status read_exactly(InputFile& input, std::uint8_t* into, std::size_t count,
                               std::uint64_t offset);
    Status write_exactly(ByteView data, std::int64_t at);
    std::FILE* file_ = nullptr;
    bool program_ = true;
    std::filesystem::path temporary_;
    std::filesystem::path target_;
    ScratchGuard guard_;
};

// A name beside `target` that no file has yet, for another program to write.
Result<std::filesystem::path> unused_name_beside(const std::filesystem::path& target);

// Gives the finished `temporary` the output's mode (see OutputFile) and
// renames it onto `target`; removes it when that fails.
Status move_into_place(const std::filesystem::path& temporary, const std::filesystem::path& target,
                       bool program = true);

// True when both paths name one existing file (hard links included).
bool same_file(const std::filesystem::path& left, const std::filesystem::path& right);

}  // namespace packer
