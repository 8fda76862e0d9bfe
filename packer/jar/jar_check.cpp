/*
 * Checks that the zip archive from a given position to the end of a file is a jar java can open
 * and start, and gathers what is known of it. inspect_archive leads: the end record gives the
 * directory's place, the directory its entries, the manifests the Main-Class, and the entries
 * again the class file and its version. The order matters, since later steps rely on ranges that
 * earlier ones have checked. What java cannot get over is an error that begins with the file's
 * name; what it can is a warning without the name.
 */
#include "packer/jar/jar_check.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <string_view>

namespace packer {
namespace {

// The signatures are written as little-endian numbers: 0x06054b50 is the bytes "PK", 5, 6 in the
// file. The sizes are those of the fixed parts, without the names, extra fields and comments that
// may follow.
constexpr std::uint32_t kEndRecord = 0x06054b50;
constexpr std::uint32_t kEndRecordSize = 22;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint32_t kZip64LocatorSize = 20;
constexpr std::uint32_t kZip64End = 0x06064b50;
constexpr std::uint32_t kZip64EndSize = 56;
constexpr std::uint32_t kCentralEntry = 0x02014b50;
constexpr std::uint32_t kCentralEntrySize = 46;
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kLocalHeaderSize = 30;
// The comment's length is a 16-bit field, so no comment can be longer.
constexpr std::uint32_t kMaxComment = 0xffff;
// The limits keep the sizes an archive states about itself from deciding how much memory is taken:
// 1 MiB for a manifest, 64 MiB for a class file and 256 MiB for the directory.
constexpr std::uint64_t kMaxManifest = 1 << 20;
constexpr std::uint64_t kMaxClass = 64u << 20;
constexpr std::uint64_t kMaxDirectory = 256u << 20;
constexpr std::string_view kManifestName = "META-INF/MANIFEST.MF";
constexpr std::string_view kVersionsFolder = "META-INF/versions/";

std::string rebuild_hint() { return "; rebuild it with the jar tool"; }

// Like rebuild_hint, the text begins with "; " to go on from a message; callers may add ": " and
// advice after it.
std::string java_stops(std::string_view message) {
    return "; java stops with \"" + std::string(message) + "\"";
}

// java looks for the end record from the end of the file backward, over at
// most the longest comment; the record found must have a comment that ends
// exactly at the file's end. Returns the record's position.
Result<std::uint64_t> find_end_record(InputFile& file, std::uint64_t start) {
    // The caller must have made sure that at least 22 bytes follow start, or the loop's first
    // index would wrap. Counting from start keeps the search out of whatever lies before the
    // archive. At most 65535 + 22 = 65557 bytes are read.
    const std::uint64_t tail =
        std::min<std::uint64_t>(file.size() - start, kMaxComment + kEndRecordSize);
    Result<Bytes> data = file.read_at(file.size() - tail, tail);
    if (!data) return data.failure();
    // Begins at the last place a whole record fits and goes down to 0. The test comes before the
    // decrement, so the unsigned index is never used below 0: with 22 bytes the loop looks at
    // position 0 alone.
    for (std::size_t at = data->size() - kEndRecordSize + 1; at-- > 0;) {
        // In a tail of 30 bytes, a record at 3 must state a comment of 30 - 3 - 22 = 5 bytes. This
        // passes over signature bytes that merely occur in a comment or in data.
        if (read_u32(*data, at) == kEndRecord &&
            read_u16(*data, at + 20) == data->size() - at - kEndRecordSize)
            return file.size() - tail + at;
    }
    return error(file.name() + ": is not a jar: it does not end with a zip end record" +
                 java_stops(kJavaCorrupt) + rebuild_hint());
}

Result<std::string> inflate_raw(ByteView compressed, std::uint64_t expected,
                                const std::string& what) {
    // The output gets exactly the size the directory states and does not grow. The caller has
    // limited both sizes, so the casts to uInt below lose nothing.
    std::string out(expected, '\0');
    z_stream stream{};
    // Negative window bits mean raw deflate data, which is what a zip holds: no zlib header before
    // it and no checksum after it.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return error(what + ": cannot start decompressing");
    // zlib's field is not const by default, though inflate only reads from it.
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // All input and all room for output are there at once, so a single call with Z_FINISH has to
    // reach the end of the stream.
    const int status = inflate(&stream, Z_FINISH);
    const std::uint64_t produced = stream.total_out;
    inflateEnd(&stream);
    // Data that needs more room than expected does not reach Z_STREAM_END; data that ends early
    // reaches it with too few bytes. Both tests are needed to hold the size to the directory's.
    if (status != Z_STREAM_END || produced != expected)
        return error(what + " is damaged (it does not inflate)");
    return out;
}

// What is kept of one directory entry. local_offset counts from the archive's first byte, not the
// file's, so ArchiveInfo's offset has to be added before reading.
struct CentralEntry {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t compressed = 0;
    std::uint32_t uncompressed = 0;
    std::uint32_t local_offset = 0;
};

// zip64 records give the directory's place counted from the archive's own
// first byte; java looks there in the whole file, finds the launcher's image
// instead, and cannot open the archive. So no archive with them can be packed.
Error zip64_refused(const std::string& name, bool needs_zip64) {
    const std::string problem =
        name + ": is a zip64 archive, whose records java cannot find behind the launcher" +
        java_stops(kJavaCannotOpen);
    // needs_zip64 only picks the advice: a jar really past the plain limits has to shrink, while
    // one that merely carries zip64 records can be written again without them.
    if (needs_zip64)
        return error(problem +
                     ": it is too large for a plain zip (over 65535 entries or 4 gb); make the "
                     "application smaller or split it into several jars");
    return error(problem + ": rebuild it as a plain zip (the jar tool, or zip without -fz)");
}

// The end record: one disk, no zip64, and offsets that count from `start`.
Result<ArchiveInfo> read_end_record(InputFile& file, std::uint64_t start) {
    const std::string name = file.name();
    // The first comparison keeps the subtraction from wrapping when start lies past the file's
    // end; the second gives find_end_record the 22 bytes it needs.
    if (file.size() < start || file.size() - start < kEndRecordSize)
        return error(name + ": is not a jar: it is too short for a zip archive" + rebuild_hint());
    Result<std::uint64_t> end_position = find_end_record(file, start);
    if (!end_position) return end_position.failure();
    Result<Bytes> end = file.read_at(*end_position, kEndRecordSize);
    if (!end) return end.failure();

    ArchiveInfo info;
    info.entry_count = read_u16(*end, 10);
    info.directory_size = read_u32(*end, 12);
    info.directory_offset = read_u32(*end, 16);
    info.comment_size = read_u16(*end, 20);
    // A field with all bits set is zip's mark that the real value is in a zip64 record.
    bool needs_zip64 = info.entry_count == 0xffff || info.directory_size == 0xffffffff ||
                       info.directory_offset == 0xffffffff;
    bool zip64 = needs_zip64;
    // The locator stands right before the end record, so there must be 20 bytes between it and the
    // archive's start. It is looked for even when no field is marked, as its presence alone is
    // enough to refuse the archive.
    if (*end_position - start >= kZip64LocatorSize) {
        Result<Bytes> locator = file.read_at(*end_position - kZip64LocatorSize, 4);
        if (locator && read_u32(*locator, 0) == kZip64Locator) zip64 = true;
    }
    // A zip64 end record just before the locator holds the real counts:
    // `zip -fz` writes zip64 markers even for a small archive.
    const std::uint64_t zip64_end_size = kZip64EndSize + kZip64LocatorSize;
    // The two zip64 records take 56 + 20 = 76 bytes before the end record. The fields at 32, 40
    // and 48 are the entry count, the directory's size and its offset. When the record is found
    // its values replace the guess made from the marks, so a small archive with marks gets the
    // milder advice; when it is not, the guess stands.
    if (zip64 && *end_position - start >= zip64_end_size) {
        Result<Bytes> end64 = file.read_at(*end_position - zip64_end_size, kZip64EndSize);
        if (end64 && read_u32(*end64, 0) == kZip64End)
            needs_zip64 = read_u64(*end64, 32) >= 0xffff || read_u64(*end64, 40) >= 0xffffffff ||
                          read_u64(*end64, 48) >= 0xffffffff;
    }
    // Has to come before the checks below: a marked size or offset would fail them with a message
    // about disks or a place outside the file.
    if (zip64) return zip64_refused(name, needs_zip64);
    // Both disk numbers must be 0, and the entries on this disk as many as in the whole archive.
    if (read_u16(*end, 4) != 0 || read_u16(*end, 6) != 0 || read_u16(*end, 8) != info.entry_count)
        return error(name + ": is a zip archive split over several disks" + rebuild_hint());
    // Checked in two steps so that neither subtraction wraps; after them archive_start cannot fall
    // below 0.
    if (info.directory_size > *end_position ||
        std::uint64_t{info.directory_offset} > *end_position - info.directory_size)
        return error(name + ": its zip end record points outside the file" + rebuild_hint());
    // java takes the archive to start where the directory, which ends at the
    // end record, less its stored offset, says.
    const std::uint64_t archive_start = *end_position - info.directory_size - info.directory_offset;
    // With the end record at 5000, a directory of 300 bytes and a stored offset of 700, the
    // archive begins at 5000 - 300 - 700 = 4000, and start must be 4000. If start is 0, 4000 bytes
    // stand before the jar, as in a launcher file given by mistake.
    if (archive_start != start) {
        if (start == 0)
            return error(name + ": its zip offsets count from byte " +
                         std::to_string(archive_start) +
                         ", not from its start (is it a launcher file? give the jar itself)");
        return error(name + ": the archive's offsets count from byte " +
                     std::to_string(archive_start) + ", not from its first byte at " +
                     std::to_string(start));
    }
    // Checked here because read_central_directory reads the whole directory into memory at once.
    if (info.directory_size > kMaxDirectory)
        return error(name + ": its zip central directory is too large");
    // The archive's size runs to the file's end, so it takes in the end record and its comment.
    info.offset = start;
    info.size = file.size() - start;
    return info;
}

// Every central directory entry, which must fill the directory exactly.
Result<std::vector<CentralEntry>> read_central_directory(InputFile& file, const ArchiveInfo& info) {
    const std::string name = file.name();
    // read_end_record has shown that the directory ends exactly at the end record, so this range
    // lies inside the file.
    const std::uint64_t directory_position = info.offset + info.directory_offset;
    Result<Bytes> directory = file.read_at(directory_position, info.directory_size);
    if (!directory) return directory.failure();
    const std::string damaged = name + ": its zip central directory is damaged at entry ";
    std::vector<CentralEntry> entries;
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < info.entry_count; ++i) {
        // at never passes the directory's size, because each step forward is checked first, so the
        // subtraction cannot wrap. Messages count entries from 1.
        if (directory->size() - at < kCentralEntrySize || read_u32(*directory, at) != kCentralEntry)
            return error(damaged + std::to_string(i + 1) + rebuild_hint());
        // The lengths of the name, the extra field and the comment, each 16 bits. The sum is at
        // most 196605.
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
        // The name follows the fixed part directly; the extra field and the comment after it are
        // stepped over unread.
        const auto name_begin =
            directory->begin() + static_cast<std::ptrdiff_t>(at + kCentralEntrySize);
        entry.name.assign(name_begin, name_begin + read_u16(*directory, at + 28));
        // Marks in a single entry mean that its size or place is past what a plain zip can state,
        // whatever the end record says.
        if (entry.compressed == 0xffffffff || entry.uncompressed == 0xffffffff ||
            entry.local_offset == 0xffffffff)
            return zip64_refused(name, true);
        // read_entry relies on this: a local header begins before the directory, so there only the
        // end of the data has to be checked.
        if (entry.local_offset >= info.directory_offset)
            return error(name + ": its zip entry " + entry.name +
                         " lies past the central directory" + rebuild_hint());
        entries.push_back(std::move(entry));
        // An entry with a name of 20 bytes, an extra field of 4 and no comment takes 46 + 24 = 70
        // bytes.
        at += kCentralEntrySize + variable;
    }
    // Too few entries fail inside the loop; bytes left over after the counted ones fail here.
    if (at != directory->size())
        return error(name + ": its zip central directory holds more than the " +
                     std::to_string(info.entry_count) + " entries its end record counts" +
                     rebuild_hint());
    return entries;
}

// An entry's bytes, stored or deflated, when it is at most `limit` bytes.
// The sizes come from the central directory, so an entry written with a data
// descriptor reads the same.
Result<std::string> read_entry(InputFile& file, const ArchiveInfo& info,
                               const CentralEntry& manifest, const std::string& what,
                               std::uint64_t limit) {
    // `manifest` is whichever entry the caller asks for: the main class is read through here too.
    // Bit 0 of the flags marks encrypted data.
    if (manifest.flags & 1) return error(what + " is encrypted");
    // Both sizes are held to the limit, since the packed bytes are read whole and the output is
    // allocated whole before anything is known to be sound.
    if (manifest.uncompressed > limit || manifest.compressed > limit)
        return error(what + " is larger than " + std::to_string(limit) + " bytes");
    Result<Bytes> local = file.read_at(info.offset + manifest.local_offset, kLocalHeaderSize);
    if (!local || read_u32(*local, 0) != kLocalHeader)
        return error(what + " has no local zip header where the directory says" + rebuild_hint());
    // The name and extra lengths are taken from the local header, as its extra field may differ
    // from the directory's. For an archive at 4000, an entry at 1000 with a name of 20 bytes and
    // no extra field has its data at 4000 + 1000 + 30 + 20 = 5050.
    const std::uint64_t data_at = info.offset + manifest.local_offset + kLocalHeaderSize +
                                  read_u16(*local, 26) + read_u16(*local, 28);
    if (data_at + manifest.compressed > info.offset + info.directory_offset)
        return error(what + " runs into the central directory" + rebuild_hint());
    Result<Bytes> data = file.read_at(data_at, manifest.compressed);
    if (!data) return data.failure();
    // Method 0 is stored, so the bytes are the content already; method 8 is deflated.
    if (manifest.method == 0) return std::string(data->begin(), data->end());
    if (manifest.method == 8) return inflate_raw(*data, manifest.uncompressed, what);
    return error(what + " uses zip compression method " + std::to_string(manifest.method) +
                 "; only stored and deflated are read" + rebuild_hint());
}

// A manifest's text.
Result<std::string> read_manifest_entry(InputFile& file, const ArchiveInfo& info,
                                        const CentralEntry& manifest) {
    // The file's name is part of what is passed, so read_entry's own messages can be handed on
    // unchanged.
    return read_entry(file, info, manifest, file.name() + ": its manifest", kMaxManifest);
}

// java reads every entry named exactly META-INF/MANIFEST.MF (its start-up
// reader the first, its attribute reader the last); the last gives the
// Main-Class.
Result<ManifestMain> read_manifests(InputFile& file, const ArchiveInfo& info,
                                    const std::vector<CentralEntry>& entries,
                                    std::vector<std::string>& warnings) {
    const std::string name = file.name();
    // Pointers into entries, in directory order. They hold because the vector is not changed while
    // they are in use.
    std::vector<const CentralEntry*> manifests;
    const CentralEntry* other_case = nullptr;
    for (const CentralEntry& entry : entries) {
        if (entry.name == kManifestName)
            manifests.push_back(&entry);
        else if (entry.name.size() == kManifestName.size() &&
                 std::equal(entry.name.begin(), entry.name.end(), kManifestName.begin(),
                            [](char a, char b) {
                                // toupper is undefined for negative values, hence the cast for
                                // bytes above 127. Comparing with b as it stands works because
                                // kManifestName has no small letters.
                                return std::toupper(static_cast<unsigned char>(a)) == b;
                            }))
            other_case = &entry;
    }
    // A name in other case matters only when no exact one exists; beside an exact one it is passed
    // over without a word.
    if (manifests.empty() && other_case)
        return error(name + ": its manifest is named " + other_case->name + ", not " +
                     std::string(kManifestName) + java_stops(kJavaCorrupt) +
                     ": rename it exactly so (the jar tool does)");
    if (manifests.empty())
        return error(name + ": has no " + std::string(kManifestName) +
                     java_stops(kJavaNoMainClass) +
                     ": build it with a manifest that names the Main-Class");
    if (manifests.size() > 1)
        warnings.push_back("holds " + std::to_string(manifests.size()) + " entries named " +
                           std::string(kManifestName) +
                           "; java takes the Main-Class from the last");
    // A start value that the loop replaces: manifests is not empty here.
    Result<ManifestMain> main = error("");
    // Every manifest is read, and one that cannot be refuses the jar even if a later one is fine.
    // The last one read is returned.
    for (const CentralEntry* manifest : manifests) {
        Result<std::string> text = read_manifest_entry(file, info, *manifest);
        if (!text) return text.failure();
        main = read_manifest(*text);
        if (!main) return error(name + ": its manifest " + main.message());
    }
    return main;
}

// The class file java loads the Main-Class from: its name with / for each .,
// or in a multi-release archive the same under META-INF/versions/N/, which
// java N and later look in.
Result<std::string> find_main_class(const std::string& name, const ManifestMain& main,
                                    const std::vector<CentralEntry>& entries,
                                    std::vector<std::string>& warnings) {
    // demo.Main becomes demo/Main.class.
    std::string path = main.main_class;
    std::replace(path.begin(), path.end(), '.', '/');
    path += ".class";
    // The views point into the names held by entries, which outlives the set.
    std::set<std::string_view> names;
    for (const CentralEntry& entry : entries) names.insert(entry.name);
    // A class at its plain path is enough, whether or not the archive is multi-release, and gives
    // no warning.
    if (names.count(path)) return path;
    std::optional<unsigned long> lowest;
    for (const CentralEntry& entry : entries) {
        const std::string_view entry_name = entry.name;
        if (entry_name.substr(0, kVersionsFolder.size()) != kVersionsFolder) continue;
        const std::string_view rest = entry_name.substr(kVersionsFolder.size());
        const std::size_t slash = rest.find('/');
        // For META-INF/versions/11/demo/Main.class the rest is 11/demo/Main.class and slash is 2.
        // The version must be one to four digits, which also keeps std::stoul below from throwing
        // on letters or on a number too large.
        if (slash == 0 || slash == std::string_view::npos || slash > 4 ||
            rest.substr(slash + 1) != path ||
            !std::all_of(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(slash),
                         [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const unsigned long version = std::stoul(std::string(rest.substr(0, slash)));
        // Compared as numbers, so 9 comes before 11; as text, 11 would come first.
        if (!lowest || version < *lowest) lowest = version;
    }
    const std::string not_found =
        name + ": its Main-Class " + main.main_class + " is not in it (no " + path + ")" +
        java_stops("Could not find or load main class " + main.main_class);
    // Three ways on from here: found nowhere is an error, found under a version without
    // Multi-Release is an error that tells how to mend it, and found there with it passes with a
    // warning.
    if (!lowest) return error(not_found + ": name a class that the jar holds");
    const std::string versioned =
        std::string(kVersionsFolder) + std::to_string(*lowest) + "/" + path;
    if (!main.multi_release)
        return error(not_found + ": it is only at " + versioned +
                     ", which java reads when the manifest says \"Multi-Release: true\"");
    // Java reads versioned folders from version 9 on, so no lower number is named.
    warnings.push_back("its Main-Class is only at " + versioned + ": java " +
                       std::to_string(std::max(*lowest, 9ul)) + " and later find it");
    return versioned;
}

}  // namespace

// The warnings gather in info while the steps run, so they come out in the order found; an error
// drops them together with the rest of info.
Result<ArchiveInfo> inspect_archive(InputFile& file, std::uint64_t start) {
    Result<ArchiveInfo> info = read_end_record(file, start);
    if (!info) return info;
    // An archive with no entries begins with its end record instead of a local header, so it gets
    // through read_end_record and is refused here.
    Result<Bytes> head = file.read_at(start, 4);
    if (!head || read_u32(*head, 0) != kLocalHeader)
        return error(file.name() + ": does not begin with a zip entry" + rebuild_hint());
    Result<std::vector<CentralEntry>> entries = read_central_directory(file, *info);
    if (!entries) return entries.failure();
    Result<ManifestMain> main = read_manifests(file, *info, *entries, info->warnings);
    if (!main) return main.failure();
    // Asked before the plain case below, because an unended last line is then the likely place of
    // the missing Main-Class and the advice is a different one.
    if (main->main_class.empty() && !main->unended_line.empty())
        return error(file.name() + ": its manifest's last line \"" + main->unended_line +
                     "\" has no line end, and java does not read it" +
                     java_stops(kJavaNoMainClass) + ": end the manifest with a line end");
    if (main->main_class.empty())
        return error(file.name() + ": its manifest names no Main-Class" +
                     java_stops(kJavaNoMainClass) +
                     ": add a line \"Main-Class: your.main.Class\" before the first empty line");
    // With a Main-Class found, the unread line costs only its own setting, so a warning is enough.
    if (!main->unended_line.empty())
        info->warnings.push_back("its manifest's last line \"" + main->unended_line +
                                 "\" has no line end, and java does not read it");
    Result<std::string> class_entry = find_main_class(file.name(), *main, *entries, info->warnings);
    if (!class_entry) return class_entry.failure();
    info->main_class = main->main_class;
    info->splash_screen_image = main->splash_screen_image;
    info->main_class_entry = *class_entry;
    // The class file's version: the base entry, which every runtime reads
    // (a multi-release archive keeps newer ones below META-INF/versions/).
    std::string class_name = info->main_class;
    std::replace(class_name.begin(), class_name.end(), '.', '/');
    class_name += ".class";
    // Looks for the plain path and not for main_class_entry. A class held only under a version is
    // not found, and main_class_major stays as it was.
    const auto main_class =
        std::find_if(entries->begin(), entries->end(),
                     [&](const CentralEntry& entry) { return entry.name == class_name; });
    if (main_class != entries->end()) {
        // A failure to read is not passed on: the jar is still accepted, just without a known
        // class version.
        Result<std::string> bytes =
            read_entry(file, *info, *main_class, file.name() + ": " + class_name, kMaxClass);
        // A class file begins with four magic bytes, two of minor and two of major version, high
        // byte first, so 8 bytes are needed. Bytes 6 and 7 of 0x00 and 0x34 give 52, which is Java
        // 8. The inner casts keep bytes above 127 from turning negative before the shift.
        if (bytes && bytes->size() >= 8 && bytes->compare(0, 4, "\xCA\xFE\xBA\xBE") == 0)
            info->main_class_major =
                static_cast<std::uint16_t>(static_cast<std::uint8_t>((*bytes)[6]) << 8 |
                                           static_cast<std::uint8_t>((*bytes)[7]));
    }
    return info;
}

// Builds the message only; whether a comment is refused is up to the caller. `why` has to read on
// from "which", and comment_size is what read_end_record stored.
Error archive_comment_refused(const std::string& name, const ArchiveInfo& info,
                              std::string_view why) {
    return error(name + ": ends with an archive comment of " + std::to_string(info.comment_size) +
                 " bytes, which " + std::string(why) + ": remove it with zip -z " + name +
                 " </dev/null");
}

}  // namespace packer
