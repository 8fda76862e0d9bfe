#include "packer/jar_check.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace packer {
namespace {

constexpr std::uint32_t kEndRecord = 0x06054b50;
constexpr std::uint32_t kEndRecordSize = 22;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint32_t kCentralEntry = 0x02014b50;
constexpr std::uint32_t kCentralEntrySize = 46;
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kLocalHeaderSize = 30;
constexpr std::uint32_t kMaxComment = 0xffff;
constexpr std::uint64_t kMaxManifest = 1 << 20;
constexpr std::uint64_t kMaxClass = 64u << 20;
constexpr std::uint64_t kMaxDirectory = 256u << 20;
constexpr std::string_view kManifestName = "META-INF/MANIFEST.MF";

bool equal_nocase(std::string_view left, std::string_view right) {
    return left.size() == right.size() &&
           std::equal(left.begin(), left.end(), right.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

std::string rebuild_hint() { return "; rebuild it with the jar tool"; }

// Explains a file whose last 22 bytes are not an end record.
Error missing_end_record(InputFile& file, std::uint64_t start) {
    const std::uint64_t tail =
        std::min<std::uint64_t>(file.size() - start, kMaxComment + kEndRecordSize);
    Result<Bytes> data = file.read_at(file.size() - tail, tail);
    if (data && data->size() >= kEndRecordSize) {
        for (std::size_t at = data->size() - kEndRecordSize; at-- > 0;) {
            if (read_u32(*data, at) == kEndRecord &&
                read_u16(*data, at + 20) == data->size() - at - kEndRecordSize)
                return error(file.name() + ": ends with an archive comment of " +
                             std::to_string(read_u16(*data, at + 20)) +
                             " bytes; the zip end record must be the last 22 bytes: rebuild the "
                             "jar without a comment");
        }
    }
    return error(file.name() + ": is not a jar: it does not end with a zip end record" +
                 rebuild_hint());
}

// Inflates in one call into a buffer of exactly the size the directory states. `what` opens the
// error message.
Result<std::string> inflate_raw(ByteView compressed, std::uint64_t expected,
                                const std::string& what) {
    std::string out(expected, '\0');
    z_stream stream{};
    // Negative window bits select raw deflate data, which is what zip stores: no zlib header and
    // no checksum after it.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return error(what + ": cannot start decompressing");
    stream.next_in = const_cast<Bytef*>(compressed.data());
    // read_entry has held both sizes to its limit, at most 64 mb, so the casts to uInt lose
    // nothing.
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&stream, Z_FINISH);
    const std::uint64_t produced = stream.total_out;
    // Runs before the result is judged, so that zlib's state is freed on the failure path too.
    inflateEnd(&stream);
    // Data longer than `expected` fills the buffer without reaching Z_STREAM_END; shorter data
    // ends early with too small a count. Both mean that the directory and the data disagree.
    if (status != Z_STREAM_END || produced != expected)
        return error(what + " is damaged (it does not inflate)");
    return out;
}

// The fields of one directory record that later stages use. 32 bits are enough because
// read_central_directory refuses an entry with a zip64 marker. `local_offset` counts from the
// archive's first byte, not the file's.
struct CentralEntry {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t compressed = 0;
    std::uint32_t uncompressed = 0;
    std::uint32_t local_offset = 0;
};

}  // namespace

std::string manifest_main_class(std::string_view manifest) {
    // Lines end in CR LF, LF or CR; a line starting with one space continues
    // the one before; the main section ends at the first empty line.
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < manifest.size()) {
        std::size_t end = manifest.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = manifest.size();
        const std::string_view line = manifest.substr(at, end - at);
        at = end;
        if (at < manifest.size() && manifest[at] == '\r') ++at;
        if (at < manifest.size() && manifest[at] == '\n') ++at;
        if (line.empty()) break;
        if (line[0] == ' ' && !lines.empty())
            lines.back() += line.substr(1);
        else
            lines.emplace_back(line);
    }
    for (const std::string& line : lines) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos ||
            !equal_nocase(std::string_view(line).substr(0, colon), "Main-Class"))
            continue;
        std::string value = line.substr(colon + 1);
        const std::size_t first = value.find_first_not_of(" \t");
        const std::size_t last = value.find_last_not_of(" \t");
        return first == std::string::npos ? "" : value.substr(first, last - first + 1);
    }
    return "";
}

namespace {

const char kZip64[] =
    ": is a zip64 archive; the launcher needs a plain zip: keep the jar under 65535 entries and 4 "
    "gb";

// The end record: no comment, no ZIP64, one disk, and offsets that count
// from `start`.
Result<ArchiveInfo> read_end_record(InputFile& file, std::uint64_t start) {
    const std::string name = file.name();
    if (file.size() < start || file.size() - start < kEndRecordSize)
        return error(name + ": is not a jar: it is too short for a zip archive" + rebuild_hint());
    const std::uint64_t end_position = file.size() - kEndRecordSize;
    Result<Bytes> end = file.read_at(end_position, kEndRecordSize);
    if (!end) return end.failure();
    if (read_u32(*end, 0) != kEndRecord || read_u16(*end, 20) != 0)
        return missing_end_record(file, start);

    ArchiveInfo info;
    info.entry_count = read_u16(*end, 10);
    info.directory_size = read_u32(*end, 12);
    info.directory_offset = read_u32(*end, 16);
    bool zip64 = info.entry_count == 0xffff || info.directory_size == 0xffffffff ||
                 info.directory_offset == 0xffffffff;
    if (end_position >= 20) {
        Result<Bytes> locator = file.read_at(end_position - 20, 4);
        if (locator && read_u32(*locator, 0) == kZip64Locator) zip64 = true;
    }
    if (zip64) return error(name + kZip64);
    if (read_u16(*end, 4) != 0 || read_u16(*end, 6) != 0 || read_u16(*end, 8) != info.entry_count)
        return error(name + ": is a zip archive split over several disks" + rebuild_hint());
    if (info.directory_size > end_position ||
        std::uint64_t{info.directory_offset} > end_position - info.directory_size)
        return error(name + ": its zip end record points outside the file" + rebuild_hint());
    const std::uint64_t archive_start = end_position - info.directory_size - info.directory_offset;
    if (archive_start != start) {
        if (start == 0)
            return error(name + ": its zip offsets count from byte " +
                         std::to_string(archive_start) +
                         ", not from its start (is it a launcher file? give the jar itself)");
        return error(name + ": the archive's offsets count from byte " +
                     std::to_string(archive_start) + ", not from its first byte at " +
                     std::to_string(start));
    }
    if (info.directory_size > kMaxDirectory)
        return error(name + ": its zip central directory is too large");
    info.offset = start;
    info.size = file.size() - start;
    return info;
}

// Every central directory entry, which must fill the directory exactly.
Result<std::vector<CentralEntry>> read_central_directory(InputFile& file, const ArchiveInfo& info) {
    const std::string name = file.name();
    const std::uint64_t directory_position = info.offset + info.directory_offset;
    Result<Bytes> directory = file.read_at(directory_position, info.directory_size);
    if (!directory) return directory.failure();
    const std::string damaged = name + ": its zip central directory is damaged at entry ";
    std::vector<CentralEntry> entries;
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < info.entry_count; ++i) {
        if (directory->size() - at < kCentralEntrySize || read_u32(*directory, at) != kCentralEntry)
            return error(damaged + std::to_string(i + 1) + rebuild_hint());
        const std::size_t variable = std::size_t{read_u16(*directory, at + 28)} +
                                     read_u16(*directory, at + 30) + read_u16(*directory, at + 32);
        if (directory->size() - at - kCentralEntrySize < variable)
            return error(damaged + std::to_string(i + 1) + rebuild_hint());
        CentralEntry entry;
        entry.flags = read_u16(*directory, at + 8);
        entry.method = read_u16(*directory, at + 10);
        entry.compressed = read_u32(*directory, at + 20);
        entry.uncompressed = read_u32(*directory, at + 24);
        entry.local_offset = read_u32(*directory, at + 42);
        const auto name_begin =
            directory->begin() + static_cast<std::ptrdiff_t>(at + kCentralEntrySize);
        entry.name.assign(name_begin, name_begin + read_u16(*directory, at + 28));
        if (entry.compressed == 0xffffffff || entry.uncompressed == 0xffffffff ||
            entry.local_offset == 0xffffffff)
            return error(name + kZip64);
        if (entry.local_offset >= info.directory_offset)
            return error(name + ": its zip entry " + entry.name +
                         " lies past the central directory" + rebuild_hint());
        entries.push_back(std::move(entry));
        at += kCentralEntrySize + variable;
    }
    if (at != directory->size())
        return error(name + ": its zip central directory holds more than the " +
                     std::to_string(info.entry_count) + " entries its end record counts" +
                     rebuild_hint());
    return entries;
}

// An entry's bytes, stored or deflated, when it is at most `limit` bytes.
Result<std::string> read_entry(InputFile& file, const ArchiveInfo& info,
                               const CentralEntry& manifest, const std::string& what,
                               std::uint64_t limit) {
    // Bit 0 of the flags marks an encrypted entry.
    if (manifest.flags & 1) return error(what + " is encrypted");
    if (manifest.uncompressed > limit || manifest.compressed > limit)
        return error(what + " is larger than " + std::to_string(limit) + " bytes");
    Result<Bytes> local = file.read_at(info.offset + manifest.local_offset, kLocalHeaderSize);
    if (!local || read_u32(*local, 0) != kLocalHeader)
        return error(what + " has no local zip header where the directory says" + rebuild_hint());
    // The local header has its own name and extra lengths, and its extra field may differ from the
    // directory's, so the data's place is worked out from the local ones. A header at 0 with a
    // 20-byte name and no extra field puts the data at 0 + 30 + 20 = 50.
    const std::uint64_t data_at = info.offset + manifest.local_offset + kLocalHeaderSize +
                                  read_u16(*local, 26) + read_u16(*local, 28);
    if (data_at + manifest.compressed > info.offset + info.directory_offset)
        return error(what + " runs into the central directory" + rebuild_hint());
    Result<Bytes> data = file.read_at(data_at, manifest.compressed);
    if (!data) return data.failure();
    if (manifest.method == 0) return std::string(data->begin(), data->end());
    if (manifest.method == 8) return inflate_raw(*data, manifest.uncompressed, what);
    return error(what + " uses zip compression method " + std::to_string(manifest.method) +
                 "; only stored and deflated are read" + rebuild_hint());
}

}  // namespace

Result<ArchiveInfo> inspect_archive(InputFile& file, std::uint64_t start) {
    Result<ArchiveInfo> info = read_end_record(file, start);
    if (!info) return info;
    Result<Bytes> head = file.read_at(start, 4);
    if (!head || read_u32(*head, 0) != kLocalHeader)
        return error(file.name() + ": does not begin with a zip entry" + rebuild_hint());
    Result<std::vector<CentralEntry>> entries = read_central_directory(file, *info);
    if (!entries) return entries.failure();
    const auto manifest = std::find_if(
        entries->begin(), entries->end(),
        [](const CentralEntry& entry) { return equal_nocase(entry.name, kManifestName); });
    if (manifest == entries->end())
        return error(
            file.name() +
            ": has no META-INF/MANIFEST.MF; build it with a manifest that names the Main-Class");
    Result<std::string> text =
        read_entry(file, *info, *manifest, file.name() + ": its manifest", kMaxManifest);
    if (!text) return text.failure();
    info->main_class = manifest_main_class(*text);
    if (info->main_class.empty())
        return error(
            file.name() +
            ": its manifest names no Main-Class; add a line \"Main-Class: your.main.Class\" to it");
    // The class file's version: the base entry, which every runtime reads
    // (a multi-release archive keeps newer ones below META-INF/versions/).
    std::string class_name = info->main_class;
    std::replace(class_name.begin(), class_name.end(), '.', '/');
    class_name += ".class";
    const auto main_class =
        std::find_if(entries->begin(), entries->end(),
                     [&](const CentralEntry& entry) { return entry.name == class_name; });
    if (main_class != entries->end()) {
        Result<std::string> bytes =
            read_entry(file, *info, *main_class, file.name() + ": " + class_name, kMaxClass);
        if (bytes && bytes->size() >= 8 && bytes->compare(0, 4, "\xCA\xFE\xBA\xBE") == 0)
            info->main_class_major =
                static_cast<std::uint16_t>(static_cast<std::uint8_t>((*bytes)[6]) << 8 |
                                           static_cast<std::uint8_t>((*bytes)[7]));
    }
    return info;
}

}  // namespace packer
