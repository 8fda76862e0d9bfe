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
            // Thirty-two bytes at a step, in two vectors of four 32-bit
            // lanes: each lane adds its two 16-bit words, and the lanes are
            // added up before one could overflow (32768 steps add at most
            // 0xffff0000 to one). The sum is the words' own, not a folded one.
            using Lanes = std::uint32_t __attribute__((vector_size(16)));
            const Lanes low = {0xffff, 0xffff, 0xffff, 0xffff};
            while (end - j >= 32) {
                Lanes first = {0, 0, 0, 0};
                Lanes second = {0, 0, 0, 0};
                const std::size_t stop = j + std::min<std::size_t>((end - j) / 32, 32768) * 32;
                for (; j < stop; j += 32) {
                    Lanes x;
                    Lanes y;
                    std::memcpy(&x, piece.data() + j, 16);
                    std::memcpy(&y, piece.data() + j + 16, 16);
                    first += (x & low) + (x >> 16);
                    second += (y & low) + (y >> 16);
                }
                for (int lane = 0; lane < 4; ++lane)
                    words += std::uint64_t{first[lane]} + second[lane];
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
