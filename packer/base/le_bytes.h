// Little-endian fields of PE, resource, icon, bitmap and ZIP structures.
// Readers check their bounds; a short buffer reads as zero and callers test
// sizes before they read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace packer {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline std::uint16_t read_u16(ByteView data, std::size_t offset) {
    if (offset > data.size() || data.size() - offset < 2) return 0;
    return static_cast<std::uint16_t>(data[offset] | data[offset + 1] << 8);
}

inline std::uint32_t read_u32(ByteView data, std::size_t offset) {
    if (offset > data.size() || data.size() - offset < 4) return 0;
    return static_cast<std::uint32_t>(data[offset]) |
           static_cast<std::uint32_t>(data[offset + 1]) << 8 |
           static_cast<std::uint32_t>(data[offset + 2]) << 16 |
           static_cast<std::uint32_t>(data[offset + 3]) << 24;
}

inline std::uint64_t read_u64(ByteView data, std::size_t offset) {
    if (offset > data.size() || data.size() - offset < 8) return 0;
    return read_u32(data, offset) | std::uint64_t{read_u32(data, offset + 4)} << 32;
}

inline std::int32_t read_i32(ByteView data, std::size_t offset) {
    return static_cast<std::int32_t>(read_u32(data, offset));
}

// Writers into a buffer the caller has sized; they assert nothing beyond it.
inline void write_u16(std::span<std::uint8_t> data, std::size_t offset, std::uint16_t value) {
    data[offset] = static_cast<std::uint8_t>(value);
    data[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void write_u32(std::span<std::uint8_t> data, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) data[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void append_u16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void append_u32(Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline std::uint64_t align_up(std::uint64_t value, std::uint64_t alignment) {
    return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}

}  // namespace packer
