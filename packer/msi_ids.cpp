/*
 * Turns GUIDs into text and back, derives a GUID from a name and hashes data, with OpenSSL's SHA-1
 * behind the last two. A Guid's bytes stand in the order in which the text shows them, so
 * parse_guid undoes guid_text; the text comes out in capitals and braces, though parse_guid also
 * takes small letters and no braces.
 */
#include "packer/msi_ids.h"

namespace packer {
namespace {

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
        // Dashes before bytes 4, 6, 8 and 10 make groups of 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kDigits[guid[i] >> 4];
        text += kDigits[guid[i] & 15];
    }
    return text + "}";
}

std::optional<Guid> parse_guid(std::string_view text) {
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
    if (text.size() != 36) return std::nullopt;
    Guid guid{};
    std::size_t byte = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i++] != '-') return std::nullopt;
            continue;
        }
        const int high = hex_value(text[i]);
        // Reading i + 1 stays inside the text: the groups between dashes have even lengths, so the
        // last pair starts at 34.
        const int low = hex_value(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        guid[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return guid;
}

Guid derived_guid(const Guid& space, std::string_view name) {
    std::string input(space.begin(), space.end());
    input += name;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha1(), nullptr);
    Guid guid{};
    // SHA-1 gives 20 bytes, of which the first 16 are kept.
    for (std::size_t i = 0; i < guid.size(); ++i) guid[i] = digest[i];
    guid[6] = static_cast<std::uint8_t>((guid[6] & 0x0f) | 0x50);  // version 5
    guid[8] = static_cast<std::uint8_t>((guid[8] & 0x3f) | 0x80);  // the RFC 4122 variant
    return guid;
}

Digest::Digest() : context_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(context_, EVP_sha1(), nullptr); }

Digest::~Digest() { EVP_MD_CTX_free(context_); }

void Digest::add(ByteView data) { EVP_DigestUpdate(context_, data.data(), data.size()); }

void Digest::add(std::string_view text) { EVP_DigestUpdate(context_, text.data(), text.size()); }

// Call it once, after the last add: OpenSSL takes no more data in a finished context until it is
// set up again.
std::string Digest::finish() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_, digest, &length);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 15];
    }
    return text;
}

}  // namespace packer
