#include "packer/image/pe_checksum.h"

#include <gtest/gtest.h>

#include <random>

namespace packer {
namespace {

// The checksum word by word, as the system's CheckSumMappedFile sums it: the
// field counted as 0, the carry folded after each word, the length added.
std::uint32_t reference_checksum(ByteView data, std::size_t field) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < data.size(); i += 2) {
        std::uint32_t word = data[i] | (i + 1 < data.size() ? data[i + 1] << 8 : 0);
        if (i == field || i == field + 2) word = 0;
        sum += word;
        sum = (sum & 0xffff) + (sum >> 16);
    }
    return sum + static_cast<std::uint32_t>(data.size());
}

// The sum does not depend on how the file is cut into pieces: odd and even
// cuts, a cut inside the field, one piece, many of one byte; and odd file
// lengths. Random bytes make carries in every word position.
TEST(PeChecksum, MatchesTheWordByWordSumHoweverTheFileIsCut) {
    std::mt19937 random(25);
    for (const std::size_t size : {0u, 1u, 7u, 300u, 301u, 4096u, 70001u}) {
        Bytes data(size);
        for (std::uint8_t& byte : data) byte = static_cast<std::uint8_t>(random());
        for (const std::size_t field : {0u, 2u, 88u, 216u}) {
            const std::uint32_t expected = reference_checksum(data, field);
            for (const std::size_t cut : {1u, 2u, 3u, 89u, 90u, 1000u, 1u << 20}) {
                SCOPED_TRACE(std::to_string(size) + " bytes, field " + std::to_string(field) +
                             ", pieces of " + std::to_string(cut));
                PeChecksum sum(field);
                for (std::size_t at = 0; at < size; at += cut)
                    sum.add(ByteView(data).subspan(at, std::min(cut, size - at)));
                EXPECT_EQ(sum.value(), expected);
            }
        }
    }
}

// Long runs of the largest words, where every partial sum carries: the
// sum in wide lanes must add up exactly what the words do, across the
// points where the lanes are added up (each mebibyte of a piece) and the
// field in the middle of a run, with pieces that start at odd offsets of
// the file and at odd addresses.
TEST(PeChecksum, LongRunsOfTheLargestWordsSumAsWordByWord) {
    struct Case {
        std::size_t size;
        std::uint8_t fill;
        std::size_t field;
    };
    const Case cases[] = {
        {(1u << 20) - 1, 0xff, 216},   {1u << 20, 0xff, 216},       {(1u << 20) + 1, 0xff, 216},
        {(1u << 20) + 33, 0xff, 0},    {3u * (1 << 20) + 31, 0xff, 600001},
        {3u * (1 << 20) + 31, 0xff, 2u * (1 << 20) + 1},   {(2u << 20) + 7, 0xfe, 88},
        {(2u << 20) + 64, 0x80, 1u << 20},
    };
    for (const Case& c : cases) {
        Bytes data(c.size, c.fill);
        // A few other bytes, so that the result also depends on where each
        // word lies.
        for (std::size_t at = 5; at < c.size; at += 99991) data[at] = static_cast<std::uint8_t>(at);
        const std::uint32_t expected = reference_checksum(data, c.field);
        for (const std::size_t cut : {std::size_t{1} << 22, (std::size_t{1} << 20) + 1,
                                      std::size_t{65537}, std::size_t{33}}) {
            SCOPED_TRACE(std::to_string(c.size) + " bytes of " + std::to_string(c.fill) +
                         ", field " + std::to_string(c.field) + ", pieces of " +
                         std::to_string(cut));
            PeChecksum sum(c.field);
            // The first piece one byte long: every later one starts at an
            // odd offset of the file, and at an odd address.
            sum.add(ByteView(data).subspan(0, 1));
            for (std::size_t at = 1; at < c.size; at += cut)
                sum.add(ByteView(data).subspan(at, std::min(cut, c.size - at)));
            EXPECT_EQ(sum.value(), expected);
        }
        PeChecksum whole(c.field);
        whole.add(data);
        EXPECT_EQ(whole.value(), expected) << c.size << " bytes in one piece";
    }
}

// What is in the field never counts: a file whose field holds its checksum
// sums to the same value.
TEST(PeChecksum, TheFieldsOwnBytesDoNotCount) {
    Bytes data(1000, 0xA5);
    PeChecksum before(216);
    before.add(data);
    write_u32(data, 216, before.value());
    PeChecksum after(216);
    after.add(data);
    EXPECT_EQ(after.value(), before.value());
    EXPECT_EQ(reference_checksum(data, 216), before.value());
}

}  // namespace
}  // namespace packer
