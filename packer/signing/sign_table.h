// A signed launcher file's certificate table: where it must be (the file's
// last bytes, exactly covered by the archive's comment, so that java still
// finds the archive), the PE checksum, and what `show` tells of the
// signature (the signer's subject, the hash, whether it holds a time stamp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "packer/base/description.h"
#include "packer/base/file_io.h"
#include "packer/base/result.h"
#include "packer/image/pe_image.h"
#include "packer/jar/jar_check.h"

namespace packer {

// What the PKCS#7 signature in a certificate table says.
struct SignerFacts {
    std::string subject;  // "CN=Example Ltd, O=Example Ltd, C=GB"
    std::string hash;     // "sha256"
    bool timestamp = false;
};

struct SignatureInfo {
    std::uint64_t table_offset = 0;
    std::uint32_t table_size = 0;
    std::optional<SignerFacts> signer;  // nothing when the table cannot be read
};

struct SignatureFindings {
    std::optional<SignatureInfo> signature;  // nothing: the file is not signed
    std::vector<std::string> problems;       // each a broken rule, one sentence
    // A problem above is why java finds no archive (whose own reason, told
    // alone, would give the wrong advice).
    bool explains_missing_archive = false;
};

// Reads and checks the certificate table and checksum of the launcher file
// `file` holding `image`; `archive` is the archive java finds, if any.
SignatureFindings read_signature(InputFile& file, const PeImage& image,
                                 const std::optional<ArchiveInfo>& archive);

// The signer, hash and time stamp of a PKCS#7 SignedData in DER.
Result<SignerFacts> read_signed_data(ByteView der);

// Where a zip end record lies in [from, before) by a looser rule than java's:
// the last one whose comment ends at `before`, or at or past the file's end
// (set for a signature, present or not), or that has no comment and fewer
// than 8 bytes of padding after it. Finds the
// archive of a file whose signature hid it from java.
std::optional<std::uint64_t> find_end_record_for_signing(InputFile& file, std::uint64_t from,
                                                         std::uint64_t before);

Node describe_signature(const std::optional<SignatureInfo>& signature);

constexpr std::uint32_t kZipEndRecordSize = 22;
constexpr std::uint32_t kTableAlignment = 8;

}  // namespace packer
