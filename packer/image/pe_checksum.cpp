#include "packer/image/pe_checksum.h"

#include <algorithm>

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
        for (std::size_t j = i; j < end; j += 2) words += piece[j] | piece[j + 1] << 8;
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

Status write_pe_checksum(const std::filesystem::path& path) {
    Result<InputFile> file = InputFile::open(path);
    if (!file) return file.failure();
    Result<Bytes> head = file->read_at(0, std::min<std::uint64_t>(4096, file->size()));
    if (!head) return head.failure();
    const std::uint64_t offset = pe_checksum_offset(*head);
    if (offset == 0) return error(file->name() + ": no PE headers to hold a checksum");
    Result<std::uint32_t> sum = pe_checksum(*file, static_cast<std::uint32_t>(offset));
    if (!sum) return sum.failure();
    const std::uint8_t field[4] = {
        static_cast<std::uint8_t>(*sum), static_cast<std::uint8_t>(*sum >> 8),
        static_cast<std::uint8_t>(*sum >> 16), static_cast<std::uint8_t>(*sum >> 24)};
    return overwrite_at(path, offset, field);
}

}  // namespace packer
