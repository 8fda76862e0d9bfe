// The PE checksum of a whole file, as the system's CheckSumMappedFile
// computes it: the 16-bit words of the file summed with their carries folded
// in, the checksum field itself counted as 0, plus the file's length. A
// packed launcher carries the checksum of all of it, the archive included.
#pragma once

#include <cstdint>

#include "packer/base/file_io.h"
#include "packer/base/le_bytes.h"

namespace packer {

// Sums a file given in pieces, in order, of any sizes.
class PeChecksum {
   public:
    // `checksum_offset`: where the field lies in the file.
    explicit PeChecksum(std::uint64_t checksum_offset) : field_(checksum_offset) {}
    void add(ByteView piece);
    std::uint32_t value() const;

   private:
    std::uint64_t field_;
    std::uint64_t length_ = 0;
    std::uint64_t sum_ = 0;
};

// The offset of the checksum field in an image whose first bytes are
// `head`, or 0 when they hold no PE headers.
std::uint64_t pe_checksum_offset(ByteView head);

// The checksum of the file open as `file`.
Result<std::uint32_t> pe_checksum(InputFile& file, std::uint32_t checksum_offset);

}  // namespace packer
