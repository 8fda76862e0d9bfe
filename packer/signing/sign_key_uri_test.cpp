// A token key's URI: the PIN kept out of it, and the certificate beside it.
#include "packer/signing/sign_key_uri.h"

#include <gtest/gtest.h>

namespace packer {
namespace {

TEST(KeyUri, APinInTheUriOrAnotherSchemeIsRefused) {
    const std::pair<const char*, bool> cases[] = {
        {"pkcs11:token=a;object=key", true},
        {"pkcs11:token=a;object=key?pin-source=file:/run/pin", true},
        {"pkcs11:object=pin-value", true},
        {"pkcs11:token=a;pin-value=1234", false},
        {"pkcs11:pin-value=1234;token=a", false},
        {"pkcs11:token=a?module-path=/x.so&pin-value=1234", false},
        {"key.pem", false},
        {"PKCS11:token=a", false},
    };
    for (const auto& [uri, good] : cases) {
        SCOPED_TRACE(uri);
        EXPECT_EQ(static_cast<bool>(check_key_uri(uri)), good);
    }
}

TEST(KeyUri, TheCertificateIsTheKeysAttributesWithTypeCert) {
    const std::pair<const char*, const char*> cases[] = {
        {"pkcs11:token=a;object=k;type=private", "pkcs11:token=a;object=k;type=cert"},
        {"pkcs11:type=private;id=%01", "pkcs11:id=%01;type=cert"},
        {"pkcs11:token=a;id=%02", "pkcs11:token=a;id=%02;type=cert"},
        {"pkcs11:object=k?pin-source=file:/p", "pkcs11:object=k;type=cert?pin-source=file:/p"},
        {"pkcs11:", "pkcs11:type=cert"},
    };
    for (const auto& [key, cert] : cases) EXPECT_EQ(certificate_uri(key), cert) << key;
}

}  // namespace
}  // namespace packer
