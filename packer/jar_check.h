// The appended application archive: a ZIP whose end record is the last 22
// bytes of the file, whose offsets count from the archive's own first byte,
// and whose manifest names the Main-Class. Reads only the end record, the
// central directory and the manifest, never the whole archive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "packer/file_io.h"
#include "packer/result.h"

namespace packer {

struct ArchiveInfo {
    std::uint64_t offset = 0;  // the archive's first byte in the file
    std::uint64_t size = 0;    // from there to the end of the file
    std::uint32_t entry_count = 0;
    std::uint32_t directory_offset = 0;  // as the end record stores it
    std::uint32_t directory_size = 0;
    std::string main_class;
    // The major version of the Main-Class's class file (52 for Java 8), when
    // the archive holds that class and it reads as one.
    std::optional<std::uint16_t> main_class_major;
};

// Checks the archive that runs from `start` to the end of `file`.
Result<ArchiveInfo> inspect_archive(InputFile& file, std::uint64_t start);

// The Main-Class of a manifest's main section, or empty.
std::string manifest_main_class(std::string_view manifest);

}  // namespace packer
