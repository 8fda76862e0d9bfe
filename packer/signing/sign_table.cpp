#include "packer/signing/sign_table.h"

#include <algorithm>
#include <cstdio>

#include "packer/image/pe_checksum.h"

namespace packer {
namespace {

using Shape = Node::Shape;

constexpr std::uint32_t kEndRecordSignature = 0x06054b50;
constexpr std::uint16_t kCertificateRevision = 0x0200;
constexpr std::uint16_t kPkcsSignedData = 0x0002;
constexpr std::uint64_t kMaxTable = 1 << 20;
constexpr std::uint32_t kMaxComment = 0xffff;

// One DER element: its tag and its contents.
struct Element {
    std::uint8_t tag = 0;
    ByteView contents;
    ByteView whole;
};

// Reads the elements of one constructed value in order.
class DerReader {
   public:
    explicit DerReader(ByteView data) : data_(data) {}
    bool done() const { return at_ >= data_.size(); }
    std::optional<Element> next() {
        if (data_.size() - at_ < 2) return std::nullopt;
        const std::size_t start = at_;
        const std::uint8_t tag = data_[at_];
        std::size_t length = data_[at_ + 1];
        std::size_t header = 2;
        if (length & 0x80) {
            const std::size_t count = length & 0x7f;
            if (count == 0 || count > 4 || data_.size() - at_ - 2 < count) return std::nullopt;
            length = 0;
            for (std::size_t i = 0; i < count; ++i) length = length << 8 | data_[at_ + 2 + i];
            header += count;
        }
        if (data_.size() - at_ - header < length) return std::nullopt;
        at_ += header + length;
        return Element{tag, data_.subspan(start + header, length),
                       data_.subspan(start, header + length)};
    }
    // The next element, which must have `tag`.
    std::optional<Element> expect(std::uint8_t tag) {
        std::optional<Element> element = next();
        if (!element || element->tag != tag) return std::nullopt;
        return element;
    }

   private:
    ByteView data_;
    std::size_t at_ = 0;
};

constexpr std::uint8_t kSequence = 0x30;
constexpr std::uint8_t kSet = 0x31;
constexpr std::uint8_t kOid = 0x06;
constexpr std::uint8_t kInteger = 0x02;
constexpr std::uint8_t kContext0 = 0xa0;
constexpr std::uint8_t kContext1 = 0xa1;

std::string oid_text(ByteView oid) {
    if (oid.empty()) return "";
    std::string text = std::to_string(oid[0] / 40) + "." + std::to_string(oid[0] % 40);
    std::uint64_t value = 0;
    for (std::size_t i = 1; i < oid.size(); ++i) {
        value = value << 7 | (oid[i] & 0x7f);
        if (!(oid[i] & 0x80)) {
            text += "." + std::to_string(value);
            value = 0;
        }
    }
    return text;
}

std::string hash_name(const std::string& oid) {
    static const std::pair<const char*, const char*> kHashes[] = {
        {"2.16.840.1.101.3.4.2.1", "sha256"},
        {"2.16.840.1.101.3.4.2.2", "sha384"},
        {"2.16.840.1.101.3.4.2.3", "sha512"},
        {"1.3.14.3.2.26", "sha1"},
        {"1.2.840.113549.2.5", "md5"}};
    for (const auto& [known, name] : kHashes)
        if (oid == known) return name;
    return oid;
}

std::string attribute_name(const std::string& oid) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"2.5.4.3", "CN"},
        {"2.5.4.6", "C"},
        {"2.5.4.7", "L"},
        {"2.5.4.8", "ST"},
        {"2.5.4.10", "O"},
        {"2.5.4.11", "OU"},
        {"2.5.4.5", "serialNumber"},
        {"1.2.840.113549.1.9.1", "emailAddress"}};
    for (const auto& [known, name] : kNames)
        if (oid == known) return name;
    return oid;
}

// A BMPString's UTF-16 (big-endian) as UTF-8; other strings are kept as stored.
std::string string_value(const Element& value) {
    if (value.tag != 0x1e) return std::string(value.contents.begin(), value.contents.end());
    std::string text;
    for (std::size_t i = 0; i + 1 < value.contents.size(); i += 2) {
        const unsigned code = unsigned{value.contents[i]} << 8 | value.contents[i + 1];
        if (code < 0x80) {
            text += static_cast<char>(code);
        } else if (code < 0x800) {
            text += static_cast<char>(0xc0 | code >> 6);
            text += static_cast<char>(0x80 | (code & 0x3f));
        } else {
            text += static_cast<char>(0xe0 | code >> 12);
            text += static_cast<char>(0x80 | (code >> 6 & 0x3f));
            text += static_cast<char>(0x80 | (code & 0x3f));
        }
    }
    return text;
}

std::optional<std::string> name_text(ByteView name) {
    std::string text;
    DerReader names(name);
    while (!names.done()) {
        std::optional<Element> set = names.expect(kSet);
        if (!set) return std::nullopt;
        DerReader pairs(set->contents);
        while (!pairs.done()) {
            std::optional<Element> pair = pairs.expect(kSequence);
            if (!pair) return std::nullopt;
            DerReader fields(pair->contents);
            std::optional<Element> type = fields.expect(kOid);
            std::optional<Element> value = fields.next();
            if (!type || !value) return std::nullopt;
            if (!text.empty()) text += ", ";
            text += attribute_name(oid_text(type->contents)) + "=" + string_value(*value);
        }
    }
    return text;
}

// The subject of the certificate with this issuer and serial number.
std::optional<std::string> signer_subject(ByteView certificates, ByteView issuer, ByteView serial) {
    const auto same = [](ByteView a, ByteView b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    };
    DerReader list(certificates);
    while (!list.done()) {
        std::optional<Element> certificate = list.next();
        if (!certificate) return std::nullopt;
        if (certificate->tag != kSequence) continue;
        std::optional<Element> tbs = DerReader(certificate->contents).expect(kSequence);
        if (!tbs) continue;
        DerReader fields(tbs->contents);
        std::optional<Element> first = fields.next();
        if (first && first->tag == kContext0) first = fields.next();  // the version
        std::optional<Element> algorithm = fields.expect(kSequence);
        std::optional<Element> its_issuer = fields.expect(kSequence);
        std::optional<Element> validity = fields.expect(kSequence);
        std::optional<Element> subject = fields.expect(kSequence);
        if (!first || first->tag != kInteger || !algorithm || !its_issuer || !validity || !subject)
            continue;
        if (same(first->whole, serial) && same(its_issuer->whole, issuer))
            return name_text(subject->contents);
    }
    return std::nullopt;
}

bool holds_timestamp(ByteView attributes) {
    DerReader list(attributes);
    while (!list.done()) {
        std::optional<Element> attribute = list.expect(kSequence);
        if (!attribute) return false;
        std::optional<Element> type = DerReader(attribute->contents).expect(kOid);
        if (!type) return false;
        const std::string oid = oid_text(type->contents);
        // A countersignature, or an RFC 3161 time-stamp token.
        if (oid == "1.2.840.113549.1.9.6" || oid == "1.3.6.1.4.1.311.3.3.1") return true;
    }
    return false;
}

std::uint64_t read_tail(InputFile& file, std::uint64_t from, std::uint64_t before, Bytes& data) {
    const std::uint64_t window =
        std::min<std::uint64_t>(before - from, kMaxComment + kZipEndRecordSize + kTableAlignment);
    Result<Bytes> read = file.read_at(before - window, window);
    data = read ? std::move(*read) : Bytes{};
    return before - window;
}

// The last zip end record signature in [from, before).
std::optional<std::uint64_t> last_end_record(InputFile& file, std::uint64_t from,
                                             std::uint64_t before) {
    if (before < from || before - from < kZipEndRecordSize) return std::nullopt;
    Bytes data;
    const std::uint64_t base = read_tail(file, from, before, data);
    if (data.size() < kZipEndRecordSize) return std::nullopt;
    for (std::size_t at = data.size() - kZipEndRecordSize + 1; at-- > 0;)
        if (read_u32(data, at) == kEndRecordSignature) return base + at;
    return std::nullopt;
}

}  // namespace

Result<SignerFacts> read_signed_data(ByteView der) {
    const Error damaged = error("its signature is not a PKCS#7 signed-data structure");
    std::optional<Element> content_info = DerReader(der).expect(kSequence);
    if (!content_info) return damaged;
    DerReader outer(content_info->contents);
    std::optional<Element> type = outer.expect(kOid);
    std::optional<Element> wrapped = outer.expect(kContext0);
    if (!type || oid_text(type->contents) != "1.2.840.113549.1.7.2" || !wrapped) return damaged;
    std::optional<Element> signed_data = DerReader(wrapped->contents).expect(kSequence);
    if (!signed_data) return damaged;
    DerReader fields(signed_data->contents);
    std::optional<Element> version = fields.expect(kInteger);
    std::optional<Element> digests = fields.expect(kSet);
    std::optional<Element> content = fields.expect(kSequence);
    if (!version || !digests || !content) return damaged;
    std::optional<Element> next = fields.next();
    ByteView certificates;
    if (next && next->tag == kContext0) {
        certificates = next->contents;
        next = fields.next();
    }
    if (next && next->tag == kContext1) next = fields.next();  // revocation lists
    if (!next || next->tag != kSet) return damaged;
    std::optional<Element> signer = DerReader(next->contents).expect(kSequence);
    if (!signer) return damaged;
    DerReader info(signer->contents);
    std::optional<Element> signer_version = info.expect(kInteger);
    std::optional<Element> issuer_serial = info.expect(kSequence);
    std::optional<Element> digest = info.expect(kSequence);
    if (!signer_version || !issuer_serial || !digest) return damaged;
    DerReader id(issuer_serial->contents);
    std::optional<Element> issuer = id.expect(kSequence);
    std::optional<Element> serial = id.expect(kInteger);
    std::optional<Element> digest_oid = DerReader(digest->contents).expect(kOid);
    if (!issuer || !serial || !digest_oid || digest_oid->contents.empty()) return damaged;

    SignerFacts facts;
    facts.hash = hash_name(oid_text(digest_oid->contents));
    while (!info.done()) {
        std::optional<Element> rest = info.next();
        if (!rest) return damaged;
        if (rest->tag == kContext1) facts.timestamp = holds_timestamp(rest->contents);
    }
    std::optional<std::string> subject = signer_subject(certificates, issuer->whole, serial->whole);
    if (!subject) return error("its signature does not hold the signer's certificate");
    facts.subject = *subject;
    return facts;
}

std::optional<std::uint64_t> find_end_record_for_signing(InputFile& file, std::uint64_t from,
                                                         std::uint64_t before) {
    if (before < from || before - from < kZipEndRecordSize) return std::nullopt;
    Bytes data;
    const std::uint64_t base = read_tail(file, from, before, data);
    if (data.size() < kZipEndRecordSize) return std::nullopt;
    for (std::size_t at = data.size() - kZipEndRecordSize + 1; at-- > 0;) {
        if (read_u32(data, at) != kEndRecordSignature) continue;
        const std::uint64_t end = base + at + kZipEndRecordSize;
        const std::uint16_t comment = read_u16(data, at + 20);
        if (end + comment == before || end + comment >= file.size() ||
            (comment == 0 && before - end < kTableAlignment))
            return base + at;
    }
    return std::nullopt;
}

SignatureFindings read_signature(InputFile& file, const PeImage& image,
                                 const std::optional<ArchiveInfo>& archive) {
    SignatureFindings findings;
    std::vector<std::string>& problems = findings.problems;
    if (image.checksum() != 0) {
        Result<std::uint32_t> sum = pe_checksum(file, image.checksum_offset());
        if (sum && *sum != image.checksum()) {
            char text[96];
            std::snprintf(text, sizeof text, "the image checksum is 0x%x, neither 0 nor 0x%x",
                          image.checksum(), *sum);
            problems.push_back(text);
        }
    }
    const DataDirectory table = image.directory(pe::kDirectoryCertificates);
    const std::uint64_t size = file.size();
    if (!table.rva && !table.size) {
        // A comment length set for a signature that never came: java finds no archive.
        if (archive) return findings;
        const std::optional<std::uint64_t> end = last_end_record(file, image.image_end(), size);
        if (!end) return findings;
        Result<Bytes> record = file.read_at(*end, kZipEndRecordSize);
        const std::uint64_t follows = size - *end - kZipEndRecordSize;
        if (!record || read_u16(*record, 20) <= follows) return findings;
        problems.push_back("the archive's comment is set to " +
                           std::to_string(read_u16(*record, 20)) + " bytes, but only " +
                           std::to_string(follows) +
                           " follow it and the file has no certificate table (a signature was "
                           "prepared for and is missing)");
        findings.explains_missing_archive = true;
        return findings;
    }
    SignatureInfo info;
    info.table_offset = table.rva;
    info.table_size = table.size;
    findings.signature = info;
    const std::string where = "the certificate table (" + std::to_string(table.size) +
                              " bytes at " + std::to_string(table.rva) + ")";
    if (std::uint64_t{table.rva} + table.size != size) {
        problems.push_back(where + " is not the file's last bytes");
        return findings;
    }
    if (table.rva < image.image_end()) {
        problems.push_back(where + " lies inside the image");
        return findings;
    }
    if (table.rva % kTableAlignment || table.size % kTableAlignment)
        problems.push_back(where + " is not aligned to 8 bytes");
    if (!archive) {
        problems.push_back(where +
                           " is not covered by the archive's comment, so java finds no archive");
        findings.explains_missing_archive = true;
    } else if (size - archive->comment_size > table.rva) {
        problems.push_back(where + " is not covered by the archive's comment");
    }
    if (table.size < 8 || table.size > kMaxTable) {
        problems.push_back(where + " has an impossible size");
        return findings;
    }
    Result<Bytes> bytes = file.read_at(table.rva, table.size);
    if (!bytes) {
        problems.push_back(bytes.message());
        return findings;
    }
    const std::uint32_t length = read_u32(*bytes, 0);
    if (length < 8 || length > table.size || table.size - length >= kTableAlignment ||
        read_u16(*bytes, 4) != kCertificateRevision || read_u16(*bytes, 6) != kPkcsSignedData) {
        problems.push_back(where + " does not hold one PKCS#7 signature");
        return findings;
    }
    Result<SignerFacts> signer = read_signed_data(ByteView(*bytes).subspan(8, length - 8));
    if (!signer) {
        problems.push_back(signer.message());
        return findings;
    }
    findings.signature->signer = *signer;
    return findings;
}

Node describe_signature(const std::optional<SignatureInfo>& signature) {
    std::vector<Node> items;
    if (signature) {
        const SignatureInfo& info = *signature;
        const std::string table = " certificate table of " + std::to_string(info.table_size) +
                                  " bytes at " + std::to_string(info.table_offset);
        std::vector<Node> members = {fact("table_offset", info.table_offset),
                                     fact("table_size", info.table_size, table)};
        if (info.signer) {
            members.push_back(fact("subject", info.signer->subject,
                                   ", signed by " + json_quoted(info.signer->subject)));
            members.push_back(fact("hash", info.signer->hash, ", " + info.signer->hash));
            members.push_back(fact("timestamp", info.signer->timestamp,
                                   info.signer->timestamp ? ", time-stamped" : ", no time stamp"));
        } else {
            members.push_back(fact("subject", nullptr, ", unreadable"));
            members.push_back(fact("hash", nullptr));
            members.push_back(fact("timestamp", nullptr));
        }
        items.push_back(object("", std::move(members)));
    }
    return framed("signature", Shape::kOptional, {"  signature:", " none", "", "\n"},
                  std::move(items));
}

}  // namespace packer
