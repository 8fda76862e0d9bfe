#include "packer/image/pe_checksum.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace packer {

void PeChecksum::add(ByteView piece) {
    std::size_t i = 0;
    while (i < piece.size()) {
        // A word split between pieces, and the field's bytes: one byte at a
        // time.
        if (length_ % 2 != 0 || (length_ + 2 > field_ && length_ < field_ + 4) ||
            piece.size() - i < 2) {
            const std::uint64_t at = length_++;
            const std::uint8_t byte = piece[i++];
            if (at >= field_ && at < field_ + 4) continue;
            sum_ += at % 2 == 0 ? byte : static_cast<std::uint64_t>(byte) << 8;
            continue;
        }
        // Whole words up to the field or the piece's end, summed unfolded: a
        // 64-bit sum of 16-bit words cannot overflow for any file.
        std::size_t end = piece.size() - (piece.size() - i) % 2;
        if (length_ < field_) {
            end = static_cast<std::size_t>(
                std::min<std::uint64_t>(end, i + (field_ - length_) / 2 * 2));
        }
        std::uint64_t words = 0;
        std::size_t j = i;
        if constexpr (std::endian::native == std::endian::little) {
            // Eight bytes at a time: four words summed in two 32-bit lanes,
            // folded before a lane could overflow (32768 steps add at most
            // 0xfffe0000 to one).
            while (end - j >= 8) {
                std::uint64_t lanes = 0;
                const std::size_t stop = j + std::min<std::size_t>((end - j) / 8, 32768) * 8;
                for (; j < stop; j += 8) {
                    std::uint64_t eight;
                    std::memcpy(&eight, piece.data() + j, 8);
                    lanes += (eight & 0x0000ffff0000ffffull) + ((eight >> 16) & 0x0000ffff0000ffffull);
                }
                words += (lanes & 0xffffffffull) + (lanes >> 32);
            }
        }
        for (; j < end; j += 2) words += piece[j] | piece[j + 1] << 8;
        sum_ += words;
        length_ += end - i;
        i = end;
    }
}

std::uint32_t PeChecksum::value() const {
    std::uint64_t sum = sum_;
    while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<std::uint32_t>(sum + length_);
}

std::uint64_t pe_checksum_offset(ByteView head) {
    if (head.size() < 0x40 || head[0] != 'M' || head[1] != 'Z') return 0;
    const std::uint32_t pe = read_u32(head, 0x3C);
    if (pe > head.size() - 24 - 68 || read_u32(head, pe) != 0x00004550) return 0;
    return pe + 24 + 64;
}

Result<std::uint32_t> pe_checksum(InputFile& file, std::uint32_t checksum_offset) {
    constexpr std::uint64_t kChunk = 1 << 20;
    PeChecksum sum(checksum_offset);
    for (std::uint64_t at = 0; at < file.size(); at += kChunk) {
        Result<Bytes> data = file.read_at(at, std::min(kChunk, file.size() - at));
        if (!data) return data.failure();
        sum.add(*data);
    }
    return sum.value();
}

}  // namespace packer
