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

// A PIN of this test process's own: the tests run side by side, and one
// that looks for the PIN on command lines must not find another's token setup.
inline std::string token_pin() { return "pin " + std::to_string(::getpid()); }
inline constexpr const char* kTokenModule = "/usr/lib/softhsm/libsofthsm2.so";

// A SoftHSM2 token of its own in `dir` (its configuration and token folder),
// with an RSA-2048 key whose certificate the test authority (ca.pem) issued,
// given as a chain file (token-rsa-chain.pem), and an ECDSA P-256 key with a
// self-signed certificate stored on the token beside it. Returns the
// variable that points SoftHSM2 at it, as NAME=VALUE. Needs the signing
// certificates made first.
inline std::string make_token(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir / "tokens");
    write_text(dir / "softhsm2.conf", "directories.tokendir = " + (dir / "tokens").string() +
                                          "\nobjectstore.backend = file\nlog.level = ERROR\n");
    const std::string conf = "SOFTHSM2_CONF=" + shell_quote((dir / "softhsm2.conf").string());
    const std::string tool = std::string("pkcs11-tool --module ") + kTokenModule +
                             " --token-label corvanel --login --pin '" + token_pin() + "'";
    const std::string engine_key =
        "-engine pkcs11 -keyform engine -key 'pkcs11:token=corvanel;"
        "type=private;pin-value=" +
        token_pin() + ";object=";
    const std::string commands[] = {
        "softhsm2-util --init-token --free --label corvanel --so-pin 'so pin' --pin '" +
            token_pin() + "'",
        tool + " --keypairgen --key-type rsa:2048 --id 01 --label rsa",
        tool + " --keypairgen --key-type EC:prime256v1 --id 02 --label ec",
        "openssl req -new " + engine_key + "rsa' -subj '/CN=Corvanel Token RSA' -out rsa.csr",
        "printf 'extendedKeyUsage=codeSigning\\n' >leaf.ext && openssl x509 -req -in rsa.csr -CA " +
            shell_quote(cert_file("ca.pem")) + " -CAkey " + shell_quote(cert_file("ca.key")) +
            " -CAcreateserial -days 30 -extfile leaf.ext -out token-rsa.pem && cat token-rsa.pem " +
            shell_quote(cert_file("ca.pem")) + " >token-rsa-chain.pem",
        "openssl req -x509 -new " + engine_key +
            "ec' -subj '/CN=Corvanel Token EC' -days 30 -addext extendedKeyUsage=codeSigning "
            "-out token-ec.pem",
        "openssl x509 -in token-ec.pem -outform DER -out token-ec.der && " + tool +
            " --write-object token-ec.der --type cert --id 02 --label ec",
    };
    for (const std::string& command : commands) {
        RunResult made =
            run("cd " + shell_quote(dir.string()) + " && export " + conf + " && (" + command + ")",
                dir);
        EXPECT_EQ(made.status, 0) << command << "\n" << made.out << made.err;
    }
    return conf;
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
