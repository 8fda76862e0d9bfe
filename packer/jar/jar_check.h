// The appended application archive, read by the rules `java -jar` follows
// when the archive sits behind the launcher's image: the end record, the
// central directory, the manifest and the Main-Class's own class file. Reads
// only those, never the whole archive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "packer/base/file_io.h"
#include "packer/base/result.h"
#include "packer/jar/jar_manifest.h"

namespace packer {

struct ArchiveInfo {
    std::uint64_t offset = 0;  // the archive's first byte in the file
    std::uint64_t size = 0;    // from there to the end of the file
    std::uint32_t entry_count = 0;
    std::uint32_t directory_offset = 0;  // as the end record stores it
    std::uint32_t directory_size = 0;
    std::uint16_t comment_size = 0;  // the archive comment after the end record
    std::string main_class;
    // The major version of the Main-Class's class file (52 for Java 8), when
    // the archive holds that class and it reads as one.
    std::optional<std::uint16_t> main_class_major;
    std::string main_class_entry;  // the class file java loads it from
    std::string splash_screen_image;  // the manifest's SplashScreen-Image, or empty
    // What java accepts but a user may not expect, one sentence each.
    std::vector<std::string> warnings;
};

// Checks the archive that runs from `start` to the end of `file`, as java
// reads it when the file is given to `java -jar` with `start` bytes in front.
Result<ArchiveInfo> inspect_archive(InputFile& file, std::uint64_t start);

// The refusal for an archive comment where one cannot be kept (a signature
// goes where the comment is).
Error archive_comment_refused(const std::string& name, const ArchiveInfo& info,
                              std::string_view why);

}  // namespace packer
