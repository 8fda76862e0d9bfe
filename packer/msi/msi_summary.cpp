/*
 * Rewrites the creation and last-saved times in the summary information of a package, which is a
 * compound file, without moving or resizing anything in it. set_summary_times opens the file, lets
 * Walker load the sector tables and asks it for the file offsets of the blocks that hold the
 * summary stream. It joins those blocks in memory to find the two values, then writes the new
 * bytes through the same offsets. Walker reads through the same CompoundFile, and its read_header
 * must run before summary_blocks, which follows chains in the table loaded there.
 */
#include "packer/msi/msi_summary.h"

#include <fstream>
#include <vector>

#include "packer/base/file_io.h"
#include "packer/base/le_bytes.h"

namespace packer {
namespace {

constexpr std::uint32_t kEndOfChain = 0xfffffffe;
constexpr std::uint32_t kLastSector = 0xfffffffa;  // above: free and special marks
constexpr std::uint32_t kSummaryCreated = 12;
constexpr std::uint32_t kSummarySaved = 13;
constexpr std::uint32_t kTypeFiletime = 64;
// A FILETIME counts steps of 100 nanoseconds from the start of 1601; this is its value at the
// start of 1970.
constexpr std::uint64_t kFiletimeAt1970 = 116444736000000000ull;
// The stream's name as the directory stores it: "\005SummaryInformation".
constexpr std::u16string_view kSummaryName = u"\x0005SummaryInformation";

// Random reads and writes of one compound file, every failure one message.
class CompoundFile {
   public:
    // Opening for both reading and writing without truncation keeps the contents and does not
    // create a missing file.
    explicit CompoundFile(const std::filesystem::path& path)
        : name_(display_name(path)), file_(path, std::ios::in | std::ios::out | std::ios::binary) {}

    Result<Bytes> read(std::uint64_t offset, std::size_t count) {
        Bytes data(count);
        file_.seekg(static_cast<std::streamoff>(offset));
        // A short read counts as a failure, so a caller gets exactly `count` bytes or an error.
        // The stream then stays in its failed state, which is why callers return at the first
        // error.
        if (!file_.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(count)))
            return fail("is shorter than its compound file structure says");
        return data;
    }
    Status write(std::uint64_t offset, ByteView data) {
        file_.seekp(static_cast<std::streamoff>(offset));
        if (!file_.write(reinterpret_cast<const char*>(data.data()),
                         static_cast<std::streamsize>(data.size())))
            return fail("cannot be written: " + system_reason());
        return {};
    }
    bool is_open() const { return file_.is_open(); }
    Error fail(const std::string& problem) const { return error(name_ + ": " + problem); }

   private:
    std::string name_;
    std::fstream file_;
};

// Turns the compound file's linked sectors into plain file offsets. It keeps a reference to the
// file, which must outlive it.
class Walker {
   public:
    explicit Walker(CompoundFile& file) : file_(file) {}

    Status read_header() {
        Result<Bytes> header = file_.read(0, 512);
        if (!header) return header.failure();
        // The eight signature bytes, compared as two little-endian numbers.
        if (read_u32(*header, 0) != 0xe011cfd0 || read_u32(*header, 4) != 0xe11ab1a1)
            return file_.fail("is no compound file");
        const std::uint16_t shift = read_u16(*header, 30);
        if (shift != 9 && shift != 12) return file_.fail("has an unknown sector size");
        // The header stores sizes as powers of two: a shift of 9 gives 512 bytes, 12 gives 4096.
        sector_size_ = 1u << shift;
        mini_size_ = 1u << read_u16(*header, 32);
        const std::uint32_t fat_count = read_u32(*header, 44);
        directory_start_ = read_u32(*header, 48);
        mini_cutoff_ = read_u32(*header, 56);
        mini_fat_start_ = read_u32(*header, 60);
        std::vector<std::uint32_t> fat_sectors;
        // The header has room for the first 109 FAT sector numbers: 76 + 4 * 109 ends exactly at
        // byte 512. Larger files continue the list in DIFAT sectors.
        for (std::uint32_t i = 0; i < 109 && fat_sectors.size() < fat_count; ++i)
            fat_sectors.push_back(read_u32(*header, 76 + 4 * i));
        std::uint32_t difat = read_u32(*header, 68);
        for (std::uint32_t hops = 0; fat_sectors.size() < fat_count; ++hops) {
            if (difat > kLastSector || hops > fat_count) return file_.fail("has a broken DIFAT");
            Result<Bytes> sector = read_sector(difat);
            if (!sector) return sector.failure();
            // The last slot of a DIFAT sector is the number of the next one, so a 512-byte sector
            // yields at most 127 FAT sector numbers, not 128.
            for (std::uint32_t i = 0; i + 1 < sector_size_ / 4 && fat_sectors.size() < fat_count;
                 ++i)
                fat_sectors.push_back(read_u32(*sector, 4 * i));
            difat = read_u32(*sector, sector_size_ - 4);
        }
        // The order matters: joined in sequence, the FAT sectors form one table in which entry n
        // names the sector after sector n.
        for (const std::uint32_t number : fat_sectors) {
            Result<Bytes> sector = read_sector(number);
            if (!sector) return sector.failure();
            for (std::uint32_t i = 0; i < sector_size_ / 4; ++i)
                fat_.push_back(read_u32(*sector, 4 * i));
        }
        return {};
    }

    // The sectors of the chain that starts at `start` in `table`.
    Result<std::vector<std::uint32_t>> chain(const std::vector<std::uint32_t>& table,
                                             std::uint32_t start) const {
        std::vector<std::uint32_t> sectors;
        // With a table of {1, 2, kEndOfChain}, start 0 gives sectors 0, 1, 2. A start of
        // kEndOfChain gives an empty list.
        for (std::uint32_t at = start; at != kEndOfChain; at = table[at]) {
            // The free and special marks are beyond the table's end and fail here too. A chain
            // with more links than the table has entries must repeat a sector, so a loop ends as
            // an error.
            if (at >= table.size() || sectors.size() > table.size())
                return file_.fail("has a broken sector chain");
            sectors.push_back(at);
        }
        return sectors;
    }

    Result<Bytes> read_sector(std::uint32_t number) {
        // The header takes the place of one sector, hence the + 1: with 512-byte sectors, sector 3
        // starts at byte 2048.
        return file_.read((std::uint64_t{number} + 1) * sector_size_, sector_size_);
    }

    // The file offset of each byte range that holds the summary stream, in
    // stream order, and the stream's size.
    Result<std::vector<std::uint64_t>> summary_blocks(std::uint32_t& block_size,
                                                      std::uint64_t& size) {
        Result<std::vector<std::uint32_t>> directory = chain(fat_, directory_start_);
        if (!directory) return directory.failure();
        std::uint32_t root_start = 0;
        bool found = false;
        std::uint32_t start = 0;
        for (std::size_t s = 0; s < directory->size() && !found; ++s) {
            Result<Bytes> sector = read_sector((*directory)[s]);
            if (!sector) return sector.failure();
            for (std::uint32_t e = 0; e < sector_size_ / 128; ++e) {
                const std::uint32_t at = e * 128;
                const std::uint8_t type = (*sector)[at + 66];
                // The directory's first entry is the root, whose start sector is that of the mini
                // stream.
                if (s == 0 && e == 0) root_start = read_u32(*sector, at + 116);
                const std::uint16_t length = read_u16(*sector, at + 64);
                std::u16string name;
                // The stored length is in bytes and includes the closing null, which is left out:
                // the summary's 19 characters have length 40. The limit of 64 keeps a bad length
                // inside the name field.
                for (std::uint32_t c = 0; c + 2 < length && c < 64; c += 2)
                    name += static_cast<char16_t>(read_u16(*sector, at + c));
                if (type == 2 && name == kSummaryName) {
                    start = read_u32(*sector, at + 116);
                    size = read_u32(*sector, at + 120);
                    found = true;
                    break;
                }
            }
        }
        if (!found) return file_.fail("has no summary information");
        std::vector<std::uint64_t> blocks;
        // The size alone decides which table `start` belongs to: the FAT from the cutoff up, the
        // mini FAT below it.
        if (size >= mini_cutoff_) {
            Result<std::vector<std::uint32_t>> sectors = chain(fat_, start);
            if (!sectors) return sectors.failure();
            for (const std::uint32_t number : *sectors)
                blocks.push_back((std::uint64_t{number} + 1) * sector_size_);
            block_size = sector_size_;
            return blocks;
        }
        // A small stream lies in the mini stream, itself a chain of sectors.
        std::vector<std::uint32_t> mini_fat;
        Result<std::vector<std::uint32_t>> mini_fat_sectors = chain(fat_, mini_fat_start_);
        if (!mini_fat_sectors) return mini_fat_sectors.failure();
        for (const std::uint32_t number : *mini_fat_sectors) {
            Result<Bytes> sector = read_sector(number);
            if (!sector) return sector.failure();
            for (std::uint32_t i = 0; i < sector_size_ / 4; ++i)
                mini_fat.push_back(read_u32(*sector, 4 * i));
        }
        Result<std::vector<std::uint32_t>> mini_stream = chain(fat_, root_start);
        if (!mini_stream) return mini_stream.failure();
        Result<std::vector<std::uint32_t>> minis = chain(mini_fat, start);
        if (!minis) return minis.failure();
        const std::uint32_t per_sector = sector_size_ / mini_size_;
        for (const std::uint32_t mini : *minis) {
            if (mini / per_sector >= mini_stream->size())
                return file_.fail("has a mini sector outside its mini stream");
            // With 512-byte sectors and 64-byte mini sectors, mini sector 10 is in the mini
            // stream's second sector, 128 bytes in. If that is sector 5, the offset is 6 * 512 +
            // 128 = 3200.
            blocks.push_back((std::uint64_t{(*mini_stream)[mini / per_sector]} + 1) * sector_size_ +
                             (mini % per_sector) * mini_size_);
        }
        block_size = mini_size_;
        return blocks;
    }

   private:
    CompoundFile& file_;
    std::uint32_t sector_size_ = 512;
    std::uint32_t mini_size_ = 64;
    std::uint32_t mini_cutoff_ = 4096;
    std::uint32_t directory_start_ = 0;
    std::uint32_t mini_fat_start_ = kEndOfChain;
    // Indexed by sector number; each entry is the next sector or a mark.
    std::vector<std::uint32_t> fat_;
};

}  // namespace

// One second is 10,000,000 steps, so 1 gives 116444736010000000.
std::uint64_t filetime_of(std::uint64_t unix_seconds) {
    return kFiletimeAt1970 + unix_seconds * 10000000ull;
}

Status set_summary_times(const std::filesystem::path& package, std::uint64_t filetime) {
    CompoundFile file(package);
    if (!file.is_open()) return file.fail("cannot be opened: " + system_reason());
    Walker walker(file);
    if (Status read = walker.read_header(); !read) return read;
    std::uint32_t block_size = 0;
    std::uint64_t size = 0;
    Result<std::vector<std::uint64_t>> blocks = walker.summary_blocks(block_size, size);
    if (!blocks) return blocks.failure();
    // Keeps the block index in the write loop within `blocks`, since each byte written lies below
    // `size`.
    if (size > std::uint64_t{block_size} * blocks->size())
        return file.fail("has a summary stream longer than its sectors");
    Bytes stream;
    for (const std::uint64_t offset : *blocks) {
        Result<Bytes> block = file.read(offset, block_size);
        if (!block) return block.failure();
        stream.insert(stream.end(), block->begin(), block->end());
    }
    // Drops the unused tail of the last block, so that the checks against `size` match the bytes
    // held.
    stream.resize(size);
    // The property set: a header, one section, its (id, offset) pairs.
    if (size < 48 || read_u16(stream, 0) != 0xfffe) return file.fail("has no summary property set");
    const std::uint32_t section = read_u32(stream, 44);
    if (std::uint64_t{section} + 8 > size) return file.fail("has a broken summary property set");
    const std::uint32_t count = read_u32(stream, section + 4);
    // Computed in 64 bits, so a huge count cannot wrap round and pass.
    if (std::uint64_t{section} + 8 + 8ull * count > size)
        return file.fail("has a broken summary property set");
    int written = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t id = read_u32(stream, section + 8 + 8 * i);
        // The offsets in the pairs count from the section's start, not the stream's.
        const std::uint64_t at = std::uint64_t{section} + read_u32(stream, section + 12 + 8 * i);
        if (id != kSummaryCreated && id != kSummarySaved) continue;
        // Four bytes of type and eight of value must fit.
        if (at + 12 > size || read_u32(stream, at) != kTypeFiletime)
            return file.fail("has a summary time that is no FILETIME");
        // Byte by byte: the value may cross from one block into the next.
        for (std::uint64_t b = 0; b < 8; ++b) {
            const std::uint64_t in_stream = at + 4 + b;
            // Lowest byte first, as the file stores numbers.
            const std::uint8_t byte = static_cast<std::uint8_t>(filetime >> (8 * b));
            // With 64-byte blocks, stream byte 130 is byte 2 of the third block.
            if (Status put = file.write((*blocks)[in_stream / block_size] + in_stream % block_size,
                                        ByteView(&byte, 1));
                !put)
                return put;
        }
        ++written;
    }
    if (written != 2) return file.fail("lacks the summary's creation or saved time");
    return {};
}

}  // namespace packer
