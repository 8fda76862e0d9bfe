#include "packer/signing/sign_key_uri.h"

#include <vector>

namespace packer {
namespace {

constexpr const char kScheme[] = "pkcs11:";

// The attributes of a URI's part ("a=b;c=d" or "a=b&c=d"), split at `separator`.
std::vector<std::string> attributes(const std::string& part, char separator) {
    std::vector<std::string> found;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = part.find(separator, at);
        found.push_back(part.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) return found;
        at = end + 1;
    }
}

bool names(const std::string& attribute, const std::string& name) {
    return attribute.compare(0, name.size() + 1, name + "=") == 0;
}

}  // namespace

Status check_key_uri(const std::string& uri) {
    if (uri.compare(0, sizeof kScheme - 1, kScheme) != 0)
        return error("corvanel: --key with --pkcs11-module is a pkcs11: URI, not \"" + uri + "\"");
    const std::size_t query = uri.find('?');
    const std::string path = uri.substr(sizeof kScheme - 1, query - (sizeof kScheme - 1));
    std::vector<std::string> all = attributes(path, ';');
    if (query != std::string::npos)
        for (const std::string& attribute : attributes(uri.substr(query + 1), '&'))
            all.push_back(attribute);
    for (const std::string& attribute : all)
        if (names(attribute, "pin-value"))
            return error(
                "corvanel: --key: a PIN in the URI (pin-value) is on the command line for anyone "
                "to read; give it in --pass-file or $CORVANEL_SIGN_PASSWORD");
    return {};
}

std::string certificate_uri(const std::string& key_uri) {
    const std::size_t query = key_uri.find('?');
    const std::string path = key_uri.substr(sizeof kScheme - 1, query - (sizeof kScheme - 1));
    std::string uri = kScheme;
    for (const std::string& attribute : attributes(path, ';')) {
        if (attribute.empty() || names(attribute, "type")) continue;
        uri += attribute + ";";
    }
    uri += "type=cert";
    if (query != std::string::npos) uri += key_uri.substr(query);
    return uri;
}

}  // namespace packer
