// Certificates and keys for the signing tests, made by openssl for the test
// run: RSA with a password, ECDSA without, a PKCS#12 bundle and its password
// file, a time-stamp authority, and a certificate issued by an authority.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "packer/base/test_support.h"

namespace packer::testing {

inline constexpr const char* kRsaPassword = "rsa pass 1";
inline constexpr const char* kBundlePassword = "bundle pass 2";

// One folder per test process: ctest runs the tests side by side.
inline std::filesystem::path certificates() {
    return binary_dir() / "packer-tests" / ("SigningCertificates." + std::to_string(::getpid()));
}
inline std::string cert_file(const std::string& name) { return (certificates() / name).string(); }

// The certificates, keys and bundle every signing test uses, made once.
inline void make_certificates() {
    const std::filesystem::path dir = certificates();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string code_signing = " -addext extendedKeyUsage=codeSigning";
    const std::string commands[] = {
        "openssl req -x509 -newkey rsa:2048 -keyout rsa.key -out rsa.pem -days 30 -subj "
        "'/CN=Corvanel Test RSA/O=Corvanel Tests' -passout 'pass:" +
            std::string(kRsaPassword) + "'" + code_signing,
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ec.key "
        "-out ec.pem -days 30 -subj '/CN=Corvanel Test EC'" +
            code_signing,
        "openssl pkcs12 -export -in rsa.pem -inkey rsa.key -passin 'pass:" +
            std::string(kRsaPassword) + "' -passout 'pass:" + kBundlePassword + "' -out rsa.p12",
        "openssl req -x509 -newkey rsa:2048 -nodes -keyout tsa.key -out tsa.pem -days 30 -subj "
        "'/CN=Corvanel Test TSA' -addext extendedKeyUsage=critical,timeStamping",
        // A certificate issued by an authority, given with its chain.
        "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30 -subj "
        "'/CN=Corvanel Test CA'",
        "openssl req -newkey rsa:2048 -nodes -keyout leaf.key -out leaf.csr -subj "
        "'/CN=Corvanel Test Leaf'",
        "printf 'extendedKeyUsage=codeSigning\\n' >leaf.ext && openssl x509 -req -in leaf.csr "
        "-CA ca.pem -CAkey ca.key -CAcreateserial -days 30 -extfile leaf.ext -out leaf.pem && "
        "cat leaf.pem ca.pem >leaf-chain.pem",
        "openssl x509 -in ec.pem -outform DER -out ec.der",
    };
    for (const std::string& command : commands) {
        RunResult made = run("cd " + shell_quote(dir.string()) + " && (" + command + ")", dir);
        ASSERT_EQ(made.status, 0) << command << "\n" << made.err;
    }
    write_text(dir / "bundle-pass.txt", std::string(kBundlePassword) + "\n");
}

// A fixture over `Base` for signing tests: the suite makes the certificates
// first and removes them after; each test has an empty tmp/ folder for the
// signer's scratch files.
template <class Base>
class SigningTest : public Base {
   protected:
    static void SetUpTestSuite() { make_certificates(); }
    static void TearDownTestSuite() { std::filesystem::remove_all(certificates()); }

    void SetUp() override {
        Base::SetUp();
        std::filesystem::create_directories(this->path("tmp"));
    }
};

}  // namespace packer::testing
