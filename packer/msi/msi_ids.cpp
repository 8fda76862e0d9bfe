/*
 * Converts GUIDs to and from text, and hashes bytes, text and files with SHA-1 or SHA-256 to
 * derive identities. The hashing sits behind Digest::State, which has one form over CryptoAPI and
 * one over nettle; the code after the platform split uses just add and finish_raw, so it is the
 * same for both. A digest takes its input in call order and is finished once. derived_guid builds
 * on it by hashing a namespace and then a name.
 */
#include "packer/msi/msi_ids.h"

#include <algorithm>

#include "packer/base/file_io.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, whose types it uses.
#include <wincrypt.h>
#else
#include <nettle/sha1.h>
#include <nettle/sha2.h>
#endif

namespace packer {
namespace {

// Returns -1 for a character that is no hex digit, so callers test the sign before using the
// value.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string guid_text(const Guid& guid) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "{";
    for (std::size_t i = 0; i < guid.size(); ++i) {
        // A dash before bytes 4, 6, 8 and 10 gives digit groups of 8, 4, 4, 4 and 12.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kDigits[guid[i] >> 4];
        text += kDigits[guid[i] & 15];
    }
    return text + "}";
}

std::optional<Guid> parse_guid(std::string_view text) {
    // Braces come off only as a pair around 36 characters; a single brace leaves a length that the
    // next check refuses.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
    if (text.size() != 36) return std::nullopt;
    Guid guid{};
    std::size_t byte = 0;
    for (std::size_t i = 0; i < text.size();) {
        // These are the dash positions. The groups between them have even lengths, so reading
        // text[i + 1] below stays inside the 36 characters.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i++] != '-') return std::nullopt;
            continue;
        }
        const int high = hex_value(text[i]);
        const int low = hex_value(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // "3F" gives 3 * 16 + 15 = 63.
        guid[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return guid;
}

#ifdef _WIN32

// The Windows build hashes with the system's CryptoAPI.
struct Digest::State {
    // Zero marks a handle that was not obtained; the destructor skips it.
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;
    DWORD size = 0;
};

// The AES provider is the one that also has SHA-256.
Digest::Digest(Kind kind) : state_(new State) {
    const bool sha256 = kind == Kind::sha256;
    state_->size = sha256 ? 32 : 20;
    // CRYPT_VERIFYCONTEXT asks for no stored key container, which hashing does not need.
    if (CryptAcquireContextW(&state_->provider, nullptr, nullptr,
                             sha256 ? PROV_RSA_AES : PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        CryptCreateHash(state_->provider, sha256 ? CALG_SHA_256 : CALG_SHA1, 0, 0, &state_->hash);
}

Digest::~Digest() {
    // The hash belongs to the provider, so it is destroyed first.
    if (state_->hash) CryptDestroyHash(state_->hash);
    if (state_->provider) CryptReleaseContext(state_->provider, 0);
    delete state_;
}

void Digest::add(ByteView data) {
    if (!data.empty()) CryptHashData(state_->hash, data.data(), static_cast<DWORD>(data.size()), 0);
}

Bytes Digest::finish_raw() {
    Bytes digest(state_->size);
    DWORD size = static_cast<DWORD>(digest.size());
    // A failed query yields no bytes, which finish() turns into an empty string.
    if (!CryptGetHashParam(state_->hash, HP_HASHVAL, digest.data(), &size, 0)) digest.clear();
    return digest;
}

#else

struct Digest::State {
    Kind kind;
    sha1_ctx sha1;
    sha256_ctx sha256;
};

Digest::Digest(Kind kind) : state_(new State{kind, {}, {}}) {
    if (kind == Kind::sha256)
        sha256_init(&state_->sha256);
    else
        sha1_init(&state_->sha1);
}

Digest::~Digest() { delete state_; }

void Digest::add(ByteView data) {
    if (state_->kind == Kind::sha256)
        sha256_update(&state_->sha256, data.size(), data.data());
    else
        sha1_update(&state_->sha1, data.size(), data.data());
}

Bytes Digest::finish_raw() {
    if (state_->kind == Kind::sha256) {
        Bytes digest(SHA256_DIGEST_SIZE);
        sha256_digest(&state_->sha256, digest.size(), digest.data());
        return digest;
    }
    Bytes digest(SHA1_DIGEST_SIZE);
    sha1_digest(&state_->sha1, digest.size(), digest.data());
    return digest;
}

#endif

Status Digest::add_file(const std::filesystem::path& path) {
    Result<InputFile> file = InputFile::open(path);
    if (!file) return file.failure();
    // Steps of 1 MiB: a file of 2.5 MiB is read at 0, 1 and 2 MiB, the last time for half a chunk.
    // An empty file adds nothing.
    for (std::uint64_t at = 0; at < file->size(); at += 1 << 20) {
        Result<Bytes> chunk =
            file->read_at(at, std::min<std::uint64_t>(1 << 20, file->size() - at));
        if (!chunk) return chunk.failure();
        add(*chunk);
    }
    return {};
}

void Digest::add(std::string_view text) {
    add(ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string Digest::finish() {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : finish_raw()) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

Guid derived_guid(const Guid& space, std::string_view name) {
    Digest digest;
    digest.add(ByteView(space.data(), space.size()));
    digest.add(name);
    const Bytes hash = digest.finish_raw();
    Guid guid{};
    // Keeps the first 16 of SHA-1's 20 bytes.
    for (std::size_t i = 0; i < guid.size() && i < hash.size(); ++i) guid[i] = hash[i];
    // The high four bits become 5 and the low four stay: 0xA7 turns into 0x57.
    guid[6] = static_cast<std::uint8_t>((guid[6] & 0x0f) | 0x50);  // version 5
    // The top two bits become 10: 0xFF turns into 0xBF.
    guid[8] = static_cast<std::uint8_t>((guid[8] & 0x3f) | 0x80);  // the RFC 4122 variant
    return guid;
}

}  // namespace packer
