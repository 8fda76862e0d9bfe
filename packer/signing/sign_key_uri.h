// A key on a hardware token or in an HSM, named by an RFC 7512 `pkcs11:`
// URI and reached through the token's PKCS#11 module: the URI's rules that
// signing holds it to, and the URI of the certificate stored beside the key.
#pragma once

#include <string>

#include "packer/base/result.h"

namespace packer {

// Fails unless `uri` is a `pkcs11:` URI without the PIN in it: a
// `pin-value` would sit on the packer's and osslsigncode's command lines,
// where any user of the machine can read it.
Status check_key_uri(const std::string& uri);

// The certificate object with the key's attributes: `type=private` (or no
// type) becomes `type=cert`; the query (after "?") is kept.
std::string certificate_uri(const std::string& key_uri);

}  // namespace packer
