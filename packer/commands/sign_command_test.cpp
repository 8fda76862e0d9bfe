// `corvanel sign` and `wrap --sign` against the real osslsigncode, with
// certificates made by openssl for the test run: the signed file verifies,
// java still runs it, `check` and `show` read it, and every failure leaves
// the input as it was and nothing else behind.
#include "packer/commands/sign_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "packer/base/test_support.h"
#include "packer/image/pe_checksum.h"
#include "packer/commands/sign_command_test_support.h"
#include "packer/signing/signing_test_support.h"

namespace packer {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using namespace packer::testing;
namespace fs = std::filesystem;

// Adds nothing to its base; the empty subclass gives these tests a suite name of their own, so a
// filter such as Sign.* picks them out.
class Sign : public SignCommandTest {};

// One way to sign, with what must be read back afterwards. `trusted` need not be the signing
// certificate: the row with a chain signs as "Corvanel Test Leaf" but is verified against ca.pem,
// the authority that issued it.
struct GoodSigning {
    const char* what;
    // Appended after `sign app.exe --out signed.exe`, so a row gives just the key material and the
    // extras it is about.
    std::vector<std::string> options;
    const char* password;  // in the environment; empty: none
    const char* trusted;   // what osslsigncode verify is given
    const char* subject;
    const char* hash;
    // Used twice: it decides whether tsa.pem is handed to the verification, and it is the value
    // `show` must report.
    bool timestamp;
};

// Signs one unsigned launcher once per row into a new file, then asks independent readers about
// the result: osslsigncode verifies it, the launcher runs, and `check` and `show` parse it.
TEST_F(Sign, SignedFilesVerifyRunAndAreReadBack) {
    const GoodSigning cases[] = {
        {"rsa with a description and a url",
         {"--cert", cert_file("rsa.pem"), "--key", cert_file("rsa.key"), "--description",
          "Hello \"app\"", "--url", "https://example.com/app"},
         kRsaPassword,
         "rsa.pem",
         "CN=Corvanel Test RSA, O=Corvanel Tests",
         "sha256",
         false},
        {"ecdsa, sha512",
         {"--cert", cert_file("ec.pem"), "--key", cert_file("ec.key"), "--hash", "sha512"},
         "",
         "ec.pem",
         "CN=Corvanel Test EC",
         "sha512",
         false},
        {"a der certificate",
         {"--cert", cert_file("ec.der"), "--key", cert_file("ec.key")},
         "",
         "ec.pem",
         "CN=Corvanel Test EC",
         "sha256",
         false},
        {"pkcs12 with a password file",
         {"--pkcs12", cert_file("rsa.p12"), "--pass-file", cert_file("bundle-pass.txt")},
         "",
         "rsa.pem",
         "CN=Corvanel Test RSA, O=Corvanel Tests",
         "sha256",
         false},
        {"ecdsa time-stamped, sha384",
         {"--cert", cert_file("ec.pem"), "--key", cert_file("ec.key"), "--hash", "sha384",
          "--timestamp-cert", cert_file("tsa.pem"), "--timestamp-key", cert_file("tsa.key")},
         "",
         "ec.pem",
         "CN=Corvanel Test EC",
         "sha384",
         true},
        {"rsa time-stamped",
         {"--cert", cert_file("rsa.pem"), "--key", cert_file("rsa.key"), "--timestamp-cert",
          cert_file("tsa.pem"), "--timestamp-key", cert_file("tsa.key")},
         kRsaPassword,
         "rsa.pem",
         "CN=Corvanel Test RSA, O=Corvanel Tests",
         "sha256",
         true},
        {"issued by an authority, with its chain",
         {"--cert", cert_file("leaf-chain.pem"), "--key", cert_file("leaf.key")},
         "",
         "ca.pem",
         "CN=Corvanel Test Leaf",
         "sha256",
         false},
    };
    const fs::path input = packed();
    // Read once before the loop, so each row is compared with the bytes from before the first
    // signing and not with what an earlier row may have left.
    const Bytes unsigned_bytes = read_file(input);
    for (const GoodSigning& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a run that wrote nothing could pass on the file of the row before.
        fs::remove(path("signed.exe"));
        std::vector<std::string> arguments = {"sign", "app.exe", "--out", "signed.exe"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        RunResult signed_run = packer(arguments, c.password);
        // An ASSERT, since the checks below would otherwise read a file that was not written; it
        // ends the whole test, so later rows do not run.
        ASSERT_EQ(signed_run.status, 0) << signed_run.err;
        EXPECT_EQ(signed_run.err, "");
        EXPECT_EQ(read_file(input), unsigned_bytes);

        expect_verifies(path("signed.exe"), cert_file(c.trusted),
                        c.timestamp ? cert_file("tsa.pem") : "");
        expect_runs(path("signed.exe"));
        expect_checks(path("signed.exe"));
        const nlohmann::json report = shown(path("signed.exe"));
        const nlohmann::json& signature = report["signature"];
        // Stops here when `show` reports no signature object, because the lookups by key below
        // need one; the dumped report then shows what came instead.
        ASSERT_TRUE(signature.is_object()) << report.dump(2);
        EXPECT_EQ(signature["subject"], c.subject);
        EXPECT_EQ(signature["hash"], c.hash);
        EXPECT_EQ(signature["timestamp"], c.timestamp);
        // The table ends the file, and the archive's comment runs to its end too.
        const std::uint64_t size = fs::file_size(path("signed.exe"));
        // The table must be the last thing in the file: 904 bytes at offset 100000 would need a
        // file of exactly 100904 bytes.
        EXPECT_EQ(signature["table_offset"].get<std::uint64_t>() +
                      signature["table_size"].get<std::uint64_t>(),
                  size);
        // The archive's size counts its comment, and the comment covers the table. Both sums
        // therefore meet at the same end; an archive that ended where the table begins would fail
        // here.
        EXPECT_EQ(report["archive"]["offset"].get<std::uint64_t>() +
                      report["archive"]["size"].get<std::uint64_t>(),
                  size);
        EXPECT_TRUE(fs::is_empty(path("tmp")));
    }
}

// A signer whose table size follows a pattern: osslsigncode run with a
// description whose length is the pattern's next value, so that each size
// is a real, verifying signature. The pattern is read by the call count.
struct SizePattern {
    const char* what;
    // Pasted into the script as the value of `length` and worked out by the shell after n has been
    // raised, so the first signing sees n = 1, not 0.
    const char* lengths;  // a shell expression of the call number $n
    // Whether a signed file is expected; it is false just for the row in which no size ever comes
    // back.
    bool signs;
};

// The archive's comment has to state the table's size before the signing that decides it, so a
// signing whose size differs from the one prepared for is of no use. The rows make the size move
// in set ways: the first gives lengths 24, 0, 24, the second 24, 48, 0, 24, the third 0, 48, 48,
// and the last 24, 48, 72 and so on. The steps of 24 are larger than the table's 8-byte alignment,
// so padding cannot hide them.
TEST_F(Sign, TableSizesThatComeInTurnStillGiveASignedFile) {
    const SizePattern cases[] = {
        {"two sizes alternating", "$(( (n % 2) * 24 ))", true},
        {"three sizes in turn", "$(( (n % 3) * 24 ))", true},
        {"one size, then another for good", "$(( n > 1 ? 48 : 0 ))", true},
        {"a new size every time", "$(( n * 24 ))", false},
    };
    fs::create_directories(path("bin"));
    const fs::path counter = path("calls");
    const fs::path input = packed();
    const Bytes unsigned_bytes = read_file(input);
    for (const SizePattern& c : cases) {
        SCOPED_TRACE(c.what);
        // For `sign` the script adds one to the counter file, then runs the real program with a
        // further -n whose text is `length` letters d: printf pads with that many spaces and tr
        // turns them into letters. Other calls, such as verify, pass through uncounted. The real
        // program is named by its full path, or the script would find itself again.
        write_text(path("bin") / "osslsigncode",
                   "#!/bin/sh\nif [ \"$1\" = sign ]; then\n  n=$(($(cat " +
                       shell_quote(counter.string()) + ") + 1))\n  echo $n >" +
                       shell_quote(counter.string()) + "\n  length=" + c.lengths +
                       "\n  exec /usr/bin/osslsigncode \"$@\" -n \"$(printf '%*s' $length '' | "
                       "tr ' ' d)\"\nfi\nexec /usr/bin/osslsigncode \"$@\"\n");
        // A search along PATH passes over a file that is not executable, so without this the real
        // program would run and the counter would stay at 0.
        chmod(path("bin/osslsigncode").string().c_str(), 0755);
        // Restarts the pattern for each row; a count carried over would begin the next one in the
        // middle.
        write_text(counter, "0\n");
        fs::remove(path("signed.exe"));
        RunResult signed_run = packer({"sign", "app.exe", "--out", "signed.exe", "--cert",
                                       cert_file("ec.pem"), "--key", cert_file("ec.key")},
                                      "", path("bin").string());
        // Counts signings alone, as verify does not touch the counter. The file ends with a
        // newline, at which stoi stops.
        const int calls = std::stoi(text_of(read_file(counter)));
        EXPECT_EQ(read_file(input), unsigned_bytes);
        EXPECT_TRUE(fs::is_empty(path("tmp")));
        if (c.signs) {
            ASSERT_EQ(signed_run.status, 0) << signed_run.err;
            EXPECT_EQ(signed_run.out + signed_run.err, "");
            // Keeps the retries bounded: a pattern that repeats has to be settled within six
            // signings.
            EXPECT_LE(calls, 6);
            expect_verifies(path("signed.exe"), cert_file("ec.pem"));
            expect_checks(path("signed.exe"));
        } else {
            // Five signings gave lengths 24, 48, 72, 96 and 120, so five different sizes; the
            // command then gives up with one line of error and no output file, and the counter
            // shows that no sixth signing was tried.
            EXPECT_EQ(signed_run.status, 2);
            EXPECT_EQ(signed_run.out, "");
            EXPECT_EQ(signed_run.err,
                      "app.exe: the signature's size changed on each try (5 sizes); "
                      "the archive comment could not be made to cover it\n");
            EXPECT_FALSE(fs::exists(path("signed.exe")));
            EXPECT_EQ(calls, 5);
        }
    }
}

// Signs the same file twice with different keys and no --out. Verifying against ec.pem and reading
// back its subject shows that the second signature took the place of the first.
TEST_F(Sign, ASignedFileIsSignedAfreshInPlace) {
    const fs::path file = packed();
    ASSERT_EQ(
        packer({"sign", "app.exe", "--cert", cert_file("rsa.pem"), "--key", cert_file("rsa.key")},
               kRsaPassword)
            .status,
        0);
    // Set between the two signings: the result is a new file renamed over the old one, so the mode
    // has to be carried across on purpose. 0750 is unusual enough to tell a kept mode from a
    // default one.
    chmod(file.string().c_str(), 0750);
    RunResult again =
        packer({"sign", "app.exe", "--cert", cert_file("ec.pem"), "--key", cert_file("ec.key")});
    ASSERT_EQ(again.status, 0) << again.err;
    expect_verifies(file, cert_file("ec.pem"));
    expect_runs(file);
    expect_checks(file);
    EXPECT_EQ(shown(file)["signature"]["subject"], "CN=Corvanel Test EC");
    struct stat status {};
    ASSERT_EQ(stat(file.string().c_str(), &status), 0);
    // The mask drops the file type bits, which st_mode holds beside the permissions.
    EXPECT_EQ(status.st_mode & 0777, 0750u);
    EXPECT_EQ(left_behind(), (std::vector<std::string>{"app.exe", "tmp"}));
}

// A file signed by osslsigncode alone hides its archive from java; signing
// it again mends it.
TEST_F(Sign, AFileSignedWithoutTheCommentIsMended) {
    packed("plain.exe");
    // Runs osslsigncode directly, so nothing sets the archive's comment; the table is simply
    // appended behind an archive that does not account for it.
    RunResult plain = run("osslsigncode sign -certs " + shell_quote(cert_file("ec.pem")) +
                              " -key " + shell_quote(cert_file("ec.key")) + " -in " +
                              quoted(path("plain.exe")) + " -out " + quoted(path("app.exe")),
                          path(""));
    ASSERT_EQ(plain.status, 0) << plain.out;
    RunResult broken = corvanel({"check", "app.exe"}, path(""));
    // `check` answers 1 for a file it read and found faulty, while a `sign` that fails answers 2.
    EXPECT_EQ(broken.status, 1);
    // The table ends the file, so its offset is the file's size less 904. That size follows from
    // the test certificate and osslsigncode's output; a change in either can change both numbers
    // here.
    EXPECT_EQ(broken.err,
              "app.exe: the certificate table (904 bytes at " +
                  std::to_string(fs::file_size(path("app.exe")) - 904) +
                  ") is not covered by the archive's comment, so java finds no archive\n");
    ASSERT_EQ(
        packer({"sign", "app.exe", "--cert", cert_file("ec.pem"), "--key", cert_file("ec.key")})
            .status,
        0);
    expect_runs(path("app.exe"));
    expect_checks(path("app.exe"));
}

// The jar's own comment is kept by wrap, and replaced when it signs.
TEST_F(Sign, AnArchiveCommentIsKeptUnlessTheFileIsSigned) {
    Bytes jar = read_file(sample_jar());
    // An archive without a comment ends with its end record, whose last two bytes are the
    // comment's length. The edit below is right only while that length is 0, so a sample jar with
    // a comment stops the test here.
    ASSERT_EQ(read_u16(jar, jar.size() - 2), 0);
    const std::string comment = "built by hand";
    // The length must equal the bytes appended next, 13 for this text, or the record would no
    // longer describe the file's end.
    write_u16(jar, jar.size() - 2, static_cast<std::uint16_t>(comment.size()));
    jar.insert(jar.end(), comment.begin(), comment.end());
    write_file(path("commented.jar"), jar);

    packed("kept.exe", path("commented.jar"));
    const std::string kept = text_of(read_file(path("kept.exe")));
    // The last 13 bytes of the unsigned launcher are still the jar's comment.
    EXPECT_EQ(kept.substr(kept.size() - comment.size()), comment);
    expect_runs(path("kept.exe"));
    expect_checks(path("kept.exe"));

    RunResult wrapped = packer({"wrap", "--jar", "commented.jar", "--out", "signed.exe", "--set",
                                "min_version=", "--sign", "--cert", cert_file("ec.pem"), "--key",
                                cert_file("ec.key"), "--description", "App"});
    ASSERT_EQ(wrapped.status, 0) << wrapped.err;
    // Searches the whole file and not just its end, so a comment left in front of the new one
    // would be found too.
    EXPECT_THAT(text_of(read_file(path("signed.exe"))), Not(HasSubstr(comment)));
    expect_verifies(path("signed.exe"), cert_file("ec.pem"));
    expect_runs(path("signed.exe"));
    expect_checks(path("signed.exe"));
    EXPECT_EQ(left_behind(),
              (std::vector<std::string>{"commented.jar", "kept.exe", "signed.exe", "tmp"}));
}

// A jar signed with jarsigner stays verifiable inside the signed launcher.
TEST_F(Sign, ASignedArchiveInsideStillVerifies) {
    // jarsigner rewrites the jar it signs, so it gets a copy and the shared sample stays unsigned.
    fs::copy_file(sample_jar(), path("app.jar"));
    RunResult signed_jar = run(
        "cd " + shell_quote(path("").string()) +
            " && keytool -genkeypair -keystore keys.p12 -storetype PKCS12 -storepass kspass1 "
            "-alias app -keyalg EC -dname CN=JarTest -validity 30 && jarsigner -keystore keys.p12 "
            "-storepass kspass1 app.jar app",
        path(""));
    ASSERT_EQ(signed_jar.status, 0) << signed_jar.out << signed_jar.err;
    RunResult wrapped =
        packer({"wrap", "--jar", "app.jar", "--out", "app.exe", "--set", "min_version=", "--sign",
                "--cert", cert_file("rsa.pem"), "--key", cert_file("rsa.key")},
               kRsaPassword);
    ASSERT_EQ(wrapped.status, 0) << wrapped.err;
    // jarsigner opens the launcher as an archive, found from its end. The Authenticode table lies
    // within the comment and the entries are unchanged, so their digests still hold.
    RunResult verified = run("jarsigner -verify " + quoted(path("app.exe")), path(""));
    EXPECT_EQ(verified.status, 0);
    // The exit status is not enough: jarsigner also ends with 0 for a jar that has no signature at
    // all.
    EXPECT_THAT(verified.out, HasSubstr("jar verified."));
    expect_verifies(path("app.exe"), cert_file("rsa.pem"));
    expect_runs(path("app.exe"));
}

// One refused signing. `message` is looked for as a part of the error, so a row may give just the
// beginning where the rest comes from another program or the system.
struct BadSigning {
    const char* what;
    std::string file;  // what is signed, in the test's folder
    std::vector<std::string> options;
    const char* password;
    const char* message;
};

TEST_F(Sign, BadInputIsOneLineAndLeavesEverythingAsItWas) {
    // This key is encrypted and needs a password, while the ec key needs none; rows about other
    // faults use ec so that no password problem comes first.
    const std::vector<std::string> rsa = {"--cert", cert_file("rsa.pem"), "--key",
                                          cert_file("rsa.key")};
    const std::vector<std::string> ec = {"--cert", cert_file("ec.pem"), "--key",
                                         cert_file("ec.key")};
    const BadSigning cases[] = {
        {"a wrong password", "app.exe", rsa, "not the password",
         "app.exe: osslsigncode cannot sign it: failed to decode private key file"},
        {"no password for a key that needs one", "app.exe", rsa, "",
         "app.exe: osslsigncode cannot sign it: failed to decode private key file"},
        {"a wrong bundle password",
         "app.exe",
         {"--pkcs12", cert_file("rsa.p12")},
         kRsaPassword,
         "rsa.p12: cannot read its certificate: mac verify error"},
        {"a key that is not the certificate's",
         "app.exe",
         {"--cert", cert_file("rsa.pem"), "--key", cert_file("ec.key")},
         "",
         "app.exe: osslsigncode cannot sign it: failed to checking the consistency of a private "
         "key"},
        {"an unreadable certificate",
         "app.exe",
         {"--cert", cert_file("missing.pem"), "--key", cert_file("ec.key")},
         "",
         "missing.pem: cannot open: no such file or directory"},
        {"an unreadable file", "missing.exe", ec, "",
         "missing.exe: cannot open: no such file or directory"},
        {"a folder", "tmp", ec, "", "tmp: is a folder, not a file"},
        {"a jar, not a launcher", "app.jar", ec, "",
         "app.jar: is not a launcher file: is not a windows program (no MZ header)"},
        {"a launcher image with no archive", "bare.exe", ec, "",
         "bare.exe: is not a launcher file: no archive follows its image"},
        // The launcher rules come first: a jar behind another program is no
        // launcher, and a large file is refused before it is copied.
        {"a foreign program with a jar appended", "foreign.exe", ec, "",
         "foreign.exe: is not a launcher file: "},
        {"a 4 GB launcher whose archive java cannot find (sparse)", "huge.exe", ec, "",
         "huge.exe: is not a launcher file: the appended archive: "},
        {"a time-stamp server that does not answer",
         "app.exe",
         {"--cert", cert_file("ec.pem"), "--key", cert_file("ec.key"), "--timestamp",
          "http://127.0.0.1:9/"},
         "",
         "app.exe: osslsigncode cannot sign it: "},
        {"both kinds of key",
         "app.exe",
         {"--cert", cert_file("ec.pem"), "--key", cert_file("ec.key"), "--pkcs12",
          cert_file("rsa.p12")},
         "",
         "corvanel: give one of --cert with --key, --pkcs12, --pkcs11-module with --key, "
         "--signer or --detached-in"},
        {"a certificate without its key",
         "app.exe",
         {"--cert", cert_file("ec.pem")},
         "",
         "corvanel: --cert needs --key as well"},
        {"an output that is the key",
         "app.exe",
         {"--cert", cert_file("ec.pem"), "--key", cert_file("ec.key"), "--out",
          cert_file("ec.key")},
         "",
         "ec.key: is also an input of the signature; write the output to another file"},
        {"a hash osslsigncode has but sign does not take",
         "app.exe",
         {"--cert", cert_file("ec.pem"), "--key", cert_file("ec.key"), "--hash", "sha1"},
         "",
         "corvanel: --hash: sha1 not in {sha256,sha384,sha512}"},
    };
    packed();
    fs::copy_file(sample_jar(), path("app.jar"));
    const Bytes app = read_file(path("app.exe"));
    const std::size_t image_size = shown(path("app.exe"))["image_size"];
    // The launcher cut off where its image ends, so just the archive is missing.
    write_file(path("bare.exe"), ByteView(app).subspan(0, image_size));
    Bytes foreign = read_file(binary_dir() / "win" / "javaw_standin.exe");
    const Bytes jar = read_file(sample_jar());
    foreign.insert(foreign.end(), jar.begin(), jar.end());
    write_file(path("foreign.exe"), foreign);
    fs::copy_file(path("app.exe"), path("huge.exe"));
    // Growing the file leaves a hole that reads as zeros and takes up next to no disk space.
    fs::resize_file(path("huge.exe"), 4ull << 30);
    {
        // Appends an end record of 22 bytes with no entries, its signature and 18 zeros, which
        // makes the file 4294967318 bytes long. The length is given because the text contains zero
        // bytes, and the block closes the stream so that the record is written before the file is
        // used.
        std::ofstream end(path("huge.exe"), std::ios::binary | std::ios::app);
        end.write("PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22);
    }
    // Taken once all the inputs exist, so anything a failed run adds or removes shows as a
    // difference.
    const std::vector<std::string> before = left_behind();
    for (const BadSigning& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = {"sign", c.file};
        // A row with its own --out keeps it; the others get signed.exe, a name that must not
        // appear afterwards.
        if (std::find(c.options.begin(), c.options.end(), "--out") == c.options.end())
            arguments.insert(arguments.end(), {"--out", "signed.exe"});
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        RunResult failed = packer(arguments, c.password);
        EXPECT_EQ(failed.status, 2);
        EXPECT_THAT(failed.err, HasSubstr(c.message));
        // Exactly one newline means one line of error, also where osslsigncode itself printed
        // more.
        EXPECT_EQ(std::count(failed.err.begin(), failed.err.end(), '\n'), 1) << failed.err;
        EXPECT_EQ(failed.out, "");
        // Every string contains the empty one, so without this guard the rows that have no
        // password would fail.
        if (*c.password) {
            EXPECT_THAT(failed.err, Not(HasSubstr(c.password)));
        }
        EXPECT_EQ(read_file(path("app.exe")), app);
        EXPECT_EQ(left_behind(), before);
    }
}

// The password reaches no command line: osslsigncode and openssl are run
// through stand-ins that record their arguments and then run the real ones.
TEST_F(Sign, ThePasswordIsOnNoCommandLine) {
    fs::create_directories(path("bin"));
    for (const char* tool : {"osslsigncode", "openssl"}) {
        const fs::path script = path("bin") / tool;
        // Each call becomes one line, the arguments joined by spaces, which lets the checks below
        // match several in a row. Both scripts append to the same file, so neither wipes out the
        // other's lines.
        write_text(script, "#!/bin/sh\nprintf '%s\\n' \"$0 $*\" >>" +
                               shell_quote(path("calls.txt").string()) + "\nexec /usr/bin/" + tool +
                               " \"$@\"\n");
        chmod(script.string().c_str(), 0755);
    }
    packed();
    RunResult by_file = packer({"sign", "app.exe", "--pkcs12", cert_file("rsa.p12"), "--pass-file",
                                cert_file("bundle-pass.txt")},
                               "", path("bin").string());
    ASSERT_EQ(by_file.status, 0) << by_file.err;
    RunResult by_variable =
        packer({"sign", "app.exe", "--cert", cert_file("rsa.pem"), "--key", cert_file("rsa.key")},
               kRsaPassword, path("bin").string());
    ASSERT_EQ(by_variable.status, 0) << by_variable.err;
    const std::string calls = text_of(read_file(path("calls.txt")));
    EXPECT_THAT(calls, HasSubstr("openssl pkcs12 -in"));
    EXPECT_THAT(calls, HasSubstr("osslsigncode sign -pkcs12"));
    EXPECT_THAT(calls, HasSubstr("osslsigncode sign -certs"));
    EXPECT_THAT(calls, HasSubstr("-readpass -"));
    EXPECT_THAT(calls, HasSubstr("osslsigncode verify"));
    EXPECT_THAT(calls, Not(HasSubstr(kRsaPassword)));
    EXPECT_THAT(calls, Not(HasSubstr(kBundlePassword)));
    for (const RunResult* run : {&by_file, &by_variable}) EXPECT_EQ(run->out + run->err, "");
    expect_runs(path("app.exe"));
}

struct BrokenSignature {
    const char* what;
    // Changes a copy of the good file in place and may make it longer. A plain function pointer is
    // enough, as the lambdas capture nothing.
    void (*damage)(Bytes& file);
    const char* problem;
};

// The field at 0x3c holds the offset of the PE signature; 4 bytes of signature and 20 of file
// header follow before the optional header. With 0x80 there, the result is 0x98.
std::uint32_t optional_header(const Bytes& file) { return read_u32(file, 0x3c) + 24; }

// Each row damages a fresh copy of one good file. Most leave the stored checksum as it was, so
// more than one rule can be broken at once; the test asks that the row's own problem is named.
TEST_F(Sign, CheckNamesEachBrokenSignatureRule) {
    const BrokenSignature cases[] = {
        {"bytes after the table", [](Bytes& f) { f.insert(f.end(), 8, 0); },
         "is not the file's last bytes"},
        {"a wrong checksum",
         [](Bytes& f) {
             // CheckSum lies 64 bytes into the optional header, in 32-bit and 64-bit images alike;
             // flipping one bit makes sure that the value differs.
             const std::uint32_t at = optional_header(f) + 64;
             write_u32(f, at, read_u32(f, at) ^ 0x10);
         },
         "the image checksum is 0x"},
        {"a table of another type",
         [](Bytes& f) {
             // Entry 4 of the data directories, the certificate table: 96 + 4 * 8 = 128. This
             // holds for a 32-bit image; in a 64-bit one the directories start at 112. Unlike the
             // other entries it holds a file offset, so it can index the bytes directly.
             const std::uint32_t table = read_u32(f, optional_header(f) + 128);
             // The type follows the table's 4-byte length and 2-byte revision; 2 stands for PKCS#7
             // signed data and 1 for a bare X.509 certificate.
             write_u16(f, table + 6, 1);
         },
         "does not hold one PKCS#7 signature"},
        {"a damaged signature",
         [](Bytes& f) {
             const std::uint32_t table = read_u32(f, optional_header(f) + 128);
             // The signature starts behind the 8-byte header with the DER tag 0x30, a sequence;
             // 0x04 turns it into an octet string.
             f[table + 8] = 0x04;
         },
         "its signature is not a PKCS#7 signed-data structure"},
        {"a comment that stops before the table",
         [](Bytes& f) {
             const std::uint32_t table = read_u32(f, optional_header(f) + 128);
             // An end record without its comment is 22 bytes, so this is the last place it could
             // start. The search goes backwards from there because padding may lie between the
             // record and the table.
             std::size_t record = table - 22;
             while (read_u32(f, record) != 0x06054b50) --record;
             // The comment's length is at 20 in the record; 8 less leaves the file's last 8 bytes
             // outside the archive.
             write_u16(f, record + 20, static_cast<std::uint16_t>(read_u16(f, record + 20) - 8));
         },
         "is not covered by the archive's comment, so java finds no archive"},
    };
    packed();
    ASSERT_EQ(packer({"sign", "app.exe", "--cert", cert_file("ec.pem"), "--key",
                      cert_file("ec.key"), "--out", "good.exe"})
                  .status,
              0);
    const Bytes good = read_file(path("good.exe"));
    // The signed file carries the checksum of all of it, its table included.
    PeChecksum sum(pe_checksum_offset(good));
    // The sum runs over the whole file, but the field that stores it must not count, which is why
    // the constructor is given its offset.
    sum.add(good);
    EXPECT_EQ(read_u32(good, pe_checksum_offset(good)), sum.value());
    for (const BrokenSignature& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = good;
        c.damage(file);
        write_file(path("broken.exe"), file);
        RunResult checked = corvanel({"check", "broken.exe"}, path(""));
        EXPECT_EQ(checked.status, 1);
        EXPECT_THAT(checked.err, HasSubstr(c.problem));
    }

    // Prepared for a signature that never came.
    Bytes prepared = read_file(path("app.exe"));
    // app.exe is still unsigned, as the signing above wrote to good.exe, and its last two bytes
    // are the comment's length. Setting them to 1000 promises bytes that do not follow.
    write_u16(prepared, prepared.size() - 2, 1000);
    // A sum made before this edit would no longer fit the bytes; the error below is compared as a
    // whole, so a second complaint would fail the test.
    write_u32(prepared, pe_checksum_offset(prepared), 0);
    write_file(path("prepared.exe"), prepared);
    RunResult checked = corvanel({"check", "prepared.exe"}, path(""));
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(checked.err,
              "prepared.exe: the archive's comment is set to 1000 bytes, but only 0 follow it and "
              "the file has no certificate table (a signature was prepared for and is missing)\n");
}

}  // namespace
}  // namespace packer
