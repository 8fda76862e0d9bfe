// Certificates and keys for the signing tests, made by openssl for the test
// run: RSA with a password, ECDSA without, a PKCS#12 bundle and its password
// file, a time-stamp authority, and a certificate issued by an authority.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "packer/sign_command.h"

#include "packer/test_support.h"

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

inline constexpr const char* kTokenPin = "4711 pin";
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
                             " --token-label corvanel --login --pin '" + kTokenPin + "'";
    const std::string engine_key = "-engine pkcs11 -keyform engine -key 'pkcs11:token=corvanel;"
                                   "type=private;pin-value=" + std::string(kTokenPin) + ";object=";
    const std::string commands[] = {
        "softhsm2-util --init-token --free --label corvanel --so-pin 'so pin' --pin '" +
            std::string(kTokenPin) + "'",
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

inline std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The packer run on signing: its folder, its password, and each check a signed
// file is held to.
class SignCommandTest : public SigningTest<ScratchTest> {
   protected:
    // The packer with its scratch files in a temporary folder of the test's.
    RunResult packer(const std::vector<std::string>& arguments, const std::string& password = "",
                     const std::string& path_prefix = "") {
        // The password is in the environment the packer inherits, as a user's
        // shell would export it: a command line would show it to every process.
        std::string command = "cd " + shell_quote(path("").string()) + " && env";
        if (password.empty()) {
            ::unsetenv(kPasswordVariable);
            command += std::string(" -u ") + kPasswordVariable;
        } else {
            ::setenv(kPasswordVariable, password.c_str(), 1);
        }
        command += " TMPDIR=" + shell_quote(path("tmp").string());
        if (!extra_environment.empty()) command += " " + extra_environment;
        if (!path_prefix.empty())
            command += " PATH=" + shell_quote(path_prefix + ":" + std::getenv("PATH"));
        command += " " + shell_quote(corvanel_binary().string());
        for (const std::string& argument : arguments) command += " " + shell_quote(argument);
        RunResult result = run(command, path(""));
        ::unsetenv(kPasswordVariable);
        return result;
    }

    // The sample application packed, unsigned.
    std::filesystem::path packed(const std::string& name = "app.exe", const std::filesystem::path& jar = sample_jar()) {
        RunResult wrapped = corvanel(
            {"wrap", "--jar", jar.string(), "--out", name, "--set", "min_version="}, path(""));
        EXPECT_EQ(wrapped.status, 0) << wrapped.err;
        return path(name);
    }

    void expect_runs(const std::filesystem::path& file) {
        RunResult ran = run("java -jar " + quoted(file) + " a 'b c'", path(""));
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_THAT(ran.out, ::testing::HasSubstr("args=2\narg[0]=a\narg[1]=b c\n"));
    }

    void expect_verifies(const std::filesystem::path& file, const std::string& trusted,
                         const std::string& tsa = "") {
        std::string command =
            "osslsigncode verify -in " + quoted(file) + " -CAfile " + shell_quote(trusted);
        if (!tsa.empty()) command += " -TSA-CAfile " + shell_quote(tsa);
        RunResult verified = run(command, path(""));
        EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
        EXPECT_THAT(verified.out, ::testing::HasSubstr("Number of verified signatures: 1"));
    }

    void expect_checks(const std::filesystem::path& file) {
        RunResult checked = corvanel({"check", file.string()}, path(""));
        EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    }

    nlohmann::json shown(const std::filesystem::path& file) {
        RunResult show = corvanel({"show", "--json", file.string()}, path(""));
        EXPECT_EQ(show.status, 0) << show.err;
        return nlohmann::json::parse(show.out);
    }

    // Variables the packer gets besides, as NAME=VALUE words for env.
    std::string extra_environment;

    // Every file in the test's folder but the temporary folder, which must be empty.
    std::vector<std::string> left_behind() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path("")))
            names.push_back(std::filesystem::relative(entry.path(), path("")).string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace packer::testing
