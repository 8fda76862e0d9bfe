// Signing with a key on a token through its PKCS#11 module: a SoftHSM2
// token made for the test run, osslsigncode with OpenSSL's pkcs11 engine,
// the PIN from a file or the environment and never on a command line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "packer/commands/sign_command_test_support.h"

namespace packer {
namespace {

using ::testing::HasSubstr;
using namespace packer::testing;
namespace fs = std::filesystem;

// Signs with keys held on one PKCS#11 token that the whole suite shares, and checks the signed
// files, the refusals and where the PIN can be seen. The suite's setup makes the token and keeps
// the environment word that `make_token` returns; each test's `SetUp` copies it into
// `extra_environment`, from where `packer()` passes it on. The PIN reaches the packer either as
// its password variable or in a file named by `--pass-file`.
class SignWithToken : public SignCommandTest {
   protected:
    // gtest calls this once, before the suite's first test. It hides the base's function of the
    // same name, so the base's setup runs only because it is called here.
    static void SetUpTestSuite() {
        SignCommandTest::SetUpTestSuite();
        token_variable() = make_token(certificates() / "token");
    }
    // gtest builds a new fixture object for each test, so the value is kept in a static that
    // outlives them.
    static std::string& token_variable() {
        static std::string variable;
        return variable;
    }
    static std::string token_file(const std::string& name) {
        return (certificates() / "token" / name).string();
    }
    void SetUp() override {
        SignCommandTest::SetUp();
        // Needed before every test, as the member starts out empty in each new fixture object.
        extra_environment = token_variable();
    }
};

// Picks the key by its label. The semicolons would end a shell command, so the URI depends on
// `packer()` quoting every argument.
const std::string kRsaKey = "pkcs11:token=corvanel;object=rsa;type=private";
// Picks the key by its id instead; `%02` is the URI's percent-encoding of the single byte 2.
const std::string kEcKey = "pkcs11:token=corvanel;id=%02";

// One successful signing. `trusted` is a name for `cert_file`, and `subject` is what `show --json`
// must read back from the signature.
struct TokenSigning {
    const char* what;
    std::vector<std::string> options;
    bool pin_in_file;     // else in the environment
    const char* trusted;  // the authority osslsigncode verify is given
    const char* subject;
};

TEST_F(SignWithToken, SignedFilesVerifyRunAndAreReadBack) {
    // The file ends in a newline, as an editor would leave it; the signing works only if that is
    // not taken as part of the PIN.
    write_text(path("pin.txt"), token_pin() + "\n");
    const TokenSigning cases[] = {
        {"rsa, its certificate's chain in a file",
         {"--key", kRsaKey, "--cert", token_file("token-rsa-chain.pem")},
         false,
         "ca.pem",
         "CN=Corvanel Token RSA"},
        {"ecdsa, its certificate read from the token, the pin in a file",
         {"--key", kEcKey, "--hash", "sha384"},
         true,
         "token/token-ec.pem",
         "CN=Corvanel Token EC"},
    };
    const fs::path input = packed();
    const Bytes unsigned_bytes = read_file(input);
    for (const TokenSigning& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a file signed by the previous case could pass for this one's.
        fs::remove(path("signed.exe"));
        std::vector<std::string> arguments = {"sign",       "app.exe",         "--out",
                                              "signed.exe", "--pkcs11-module", kTokenModule};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        if (c.pin_in_file) arguments.insert(arguments.end(), {"--pass-file", "pin.txt"});
        // The PIN goes by one way only: in the file case the empty password makes `packer()` unset
        // the variable, so the signing cannot succeed through the environment.
        RunResult signed_run = packer(arguments, c.pin_in_file ? "" : token_pin());
        ASSERT_EQ(signed_run.status, 0) << signed_run.err;
        EXPECT_EQ(signed_run.out + signed_run.err, "");
        EXPECT_EQ(read_file(input), unsigned_bytes);
        expect_verifies(path("signed.exe"), cert_file(c.trusted));
        expect_runs(path("signed.exe"));
        expect_checks(path("signed.exe"));
        EXPECT_EQ(shown(path("signed.exe"))["signature"]["subject"], c.subject);
        EXPECT_TRUE(fs::is_empty(path("tmp")));
    }
}

// A signing that must be refused. `pin` goes into the environment, and an empty one leaves the
// variable unset.
struct BadTokenSigning {
    const char* what;
    std::vector<std::string> options;
    std::string pin;
    const char* message;
};

TEST_F(SignWithToken, BadPinsAndKeysAreOneLineAndWriteNothing) {
    // Shared by the first two cases, which differ only in the PIN: a wrong one and none.
    const std::vector<std::string> ec = {"--pkcs11-module", kTokenModule, "--key", kEcKey};
    const BadTokenSigning cases[] = {
        {"a wrong pin", ec, "0000", "app.exe: osslsigncode cannot sign it: login failed\n"},
        {"no pin", ec, "", "app.exe: osslsigncode cannot sign it: "},
        {"a key the token does not hold",
         {"--pkcs11-module", kTokenModule, "--key", "pkcs11:token=corvanel;object=none"},
         token_pin(),
         "app.exe: osslsigncode cannot sign it: "},
        {"the pin in the key's uri",
         {"--pkcs11-module", kTokenModule, "--key",
          "pkcs11:token=corvanel;object=ec?pin-value=4711"},
         "",
         "corvanel: --key: a PIN in the URI (pin-value) is on the command line for anyone to "
         "read; give it in --pass-file or $CORVANEL_SIGN_PASSWORD\n"},
        {"a key that is no uri",
         {"--pkcs11-module", kTokenModule, "--key", cert_file("ec.key")},
         "",
         "corvanel: --key with --pkcs11-module is a pkcs11: URI, not \""},
        {"a uri without a module",
         {"--key", kEcKey, "--cert", cert_file("ec.pem")},
         token_pin(),
         "corvanel: a pkcs11: key needs --pkcs11-module, the token's module\n"},
        {"a module without a key",
         {"--pkcs11-module", kTokenModule},
         token_pin(),
         "corvanel: --pkcs11-module needs --key pkcs11:...\n"},
        {"a module that is not there",
         {"--pkcs11-module", "/nonexistent/module.so", "--key", kEcKey},
         token_pin(),
         "module.so: cannot open: no such file or directory\n"},
        {"a module and a bundle",
         {"--pkcs11-module", kTokenModule, "--key", kEcKey, "--pkcs12", cert_file("rsa.p12")},
         token_pin(),
         "corvanel: give one of --cert with --key, --pkcs12, --pkcs11-module with --key, --signer "
         "or --detached-in\n"},
    };
    packed();
    const Bytes app = read_file(path("app.exe"));
    // Includes the temporary folder, so scratch files left by a failed signing would show up as
    // well.
    const std::vector<std::string> before = left_behind();
    for (const BadTokenSigning& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = {"sign", "app.exe", "--out", "signed.exe"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        RunResult failed = packer(arguments, c.pin);
        EXPECT_EQ(failed.status, 2);
        EXPECT_THAT(failed.err, HasSubstr(c.message));
        EXPECT_EQ(std::count(failed.err.begin(), failed.err.end(), '\n'), 1) << failed.err;
        EXPECT_EQ(failed.out, "");
        // An empty string is found in every text, so the check would fail for the cases without a
        // PIN. For the others it shows that not even a wrong PIN is repeated in the error.
        if (!c.pin.empty()) {
            EXPECT_THAT(failed.err, ::testing::Not(HasSubstr(c.pin)));
        }
        EXPECT_EQ(read_file(path("app.exe")), app);
        EXPECT_EQ(left_behind(), before);
    }
}

// Each osslsigncode run goes through a stand-in that first reads every
// process's command line on the machine, the packer's and its own among
// them, and records those holding the PIN, then runs the real one. The
// stand-in reads the PIN from a file, so its own searches hold none.
TEST_F(SignWithToken, ThePinIsOnNoCommandLine) {
    fs::create_directories(path("bin"));
    write_text(path("pin.txt"), token_pin() + "\n");
    // `grep -f` reads one pattern a line; the closing newline ends the pattern and adds no empty
    // one, which would match everything.
    write_text(path("needle.txt"), token_pin() + "\n");
    const std::string record = shell_quote(path("").string());
    write_text(path("packer-needle.txt"), corvanel_binary().string() + "\n");
    write_text(path("bin/osslsigncode"),
               "#!/bin/sh\ncd " + record +
                   "\nls -d /proc/[0-9]*/cmdline >>samples.txt"
                   "\ngrep -l -F -f packer-needle.txt /proc/[0-9]*/cmdline >>packer.txt 2>/dev/null"
                   "\ngrep -l -F -f needle.txt /proc/[0-9]*/cmdline >>hits.txt 2>/dev/null"
                   "\nexec /usr/bin/osslsigncode \"$@\"\n");
    chmod(path("bin/osslsigncode").string().c_str(), 0755);
    packed();
    for (const bool in_file : {false, true}) {
        SCOPED_TRACE(in_file ? "the pin in a file" : "the pin in the environment");
        std::vector<std::string> arguments = {
            "sign",       "app.exe", "--out", "signed.exe", "--pkcs11-module",
            kTokenModule, "--key",   kEcKey};
        if (in_file) arguments.insert(arguments.end(), {"--pass-file", "pin.txt"});
        RunResult signed_run = packer(arguments, in_file ? "" : token_pin(), path("bin").string());
        ASSERT_EQ(signed_run.status, 0) << signed_run.err;
        fs::remove(path("signed.exe"));
    }
    // The stand-in looked while the packer ran, at many processes each time.
    EXPECT_GE(read_file(path("packer.txt")).size(), 2u);
    const Bytes samples = read_file(path("samples.txt"));
    // One line for each process seen, over all runs: two runs that see ten processes each give 20.
    // Too few would mean that the search had looked at next to nothing.
    EXPECT_GE(std::count(samples.begin(), samples.end(), '\n'), 20);
    // An empty result counts only together with the two checks above, which show that the search
    // did see the packer and other processes.
    EXPECT_EQ(text_of(read_file(path("hits.txt"))), "");
}

}  // namespace
}  // namespace packer
