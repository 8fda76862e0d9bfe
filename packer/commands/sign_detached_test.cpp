// Saved signatures: `--detached-out` keeps the signature of a signed file,
// `--detached-in` applies it to another build of the same bytes without the
// key, and the two signed files are the same bytes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "packer/commands/sign_command_test_support.h"

namespace packer {
namespace {

using ::testing::HasSubstr;
using namespace packer::testing;
namespace fs = std::filesystem;

// Signs one packed build, saves its signature, applies that signature to a twin build and compares
// the two results byte for byte. Builds come from `build_in` or from a `wrap` that signs as it
// packs; the signing goes through `packer()`, which runs in the test's folder, so names such as
// `one/app.exe` and `app.sig` are relative to it. The twin must equal the first build before
// signing, since a saved signature is refused for other bytes. The failure table holds the packer
// to one line of error and an unchanged folder.
class SignDetached : public SignCommandTest {
   protected:
    // The sample application packed in a folder of its own.
    fs::path build_in(const std::string& folder, const std::vector<std::string>& settings = {}) {
        fs::create_directories(path(folder));
        std::vector<std::string> arguments = {
            "wrap",  "--jar",       sample_jar().string(), "--out", folder + "/app.exe",
            "--set", "min_version="};
        // Each setting gets a `--set` of its own. With none given, two builds differ only in their
        // folder, which is what lets the tests expect equal bytes.
        for (const std::string& setting : settings)
            arguments.insert(arguments.end(), {"--set", setting});
        RunResult wrapped = corvanel(arguments, path(""));
        // EXPECT, because gtest's ASSERT cannot be used in a function that returns a value. After
        // a failed wrap the test is marked failed, but the path is still returned and the caller
        // goes on.
        EXPECT_EQ(wrapped.status, 0) << wrapped.err;
        return path(folder + "/app.exe");
    }

    // `cmp` exits with 0 only for equal files; a difference (1) and a missing file (2) both come
    // back as false.
    bool same_bytes(const fs::path& left, const fs::path& right) {
        return run("cmp " + quoted(left) + " " + quoted(right), path("")).status == 0;
    }
};

TEST_F(SignDetached, ASavedSignatureGivesTheSameSignedFile) {
    const struct {
        const char* what;
        std::vector<std::string> key;
        const char* password;
        const char* trusted;
    } cases[] = {
        {"ecdsa, whose table size varies",
         {"--cert", cert_file("ec.pem"), "--key", cert_file("ec.key")},
         "",
         "ec.pem"},
        {"rsa issued by an authority, with its chain, sha512",
         {"--cert", cert_file("leaf-chain.pem"), "--key", cert_file("leaf.key"), "--hash",
          "sha512"},
         "",
         "ca.pem"},
        {"pkcs12 with a password", {"--pkcs12", cert_file("rsa.p12")}, kBundlePassword, "rsa.pem"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Signing without `--out` rewrites `one/app.exe`, so each case starts from fresh unsigned
        // builds. On the first pass the folders are absent, which `remove_all` accepts.
        fs::remove_all(path("one"));
        fs::remove_all(path("two"));
        const fs::path one = build_in("one");
        const fs::path two = build_in("two");
        // The precondition of the whole case: if packing gave different bytes, the signature of
        // one could not fit two.
        ASSERT_TRUE(same_bytes(one, two));
        // With no `--out`, `one` is signed in place while `two` stays unsigned until the saved
        // signature is applied.
        std::vector<std::string> arguments = {"sign", "one/app.exe", "--detached-out", "app.sig"};
        arguments.insert(arguments.end(), c.key.begin(), c.key.end());
        RunResult signed_run = packer(arguments, c.password);
        ASSERT_EQ(signed_run.status, 0) << signed_run.err;
        ASSERT_TRUE(fs::exists(path("app.sig")));

        // No key, no password: the signature alone.
        RunResult applied = packer({"sign", "two/app.exe", "--detached-in", "app.sig"});
        ASSERT_EQ(applied.status, 0) << applied.err;
        EXPECT_EQ(applied.out + applied.err, "");
        // By now both files are signed: `one` with the key, `two` from `app.sig` alone.
        EXPECT_TRUE(same_bytes(one, two));
        expect_verifies(two, cert_file(c.trusted));
        expect_runs(two);
        expect_checks(two);

        // Applied to the signed file itself, it gives the same bytes again.
        const Bytes signed_bytes = read_file(one);
        ASSERT_EQ(packer({"sign", "one/app.exe", "--detached-in", "app.sig"}).status, 0);
        EXPECT_EQ(read_file(one), signed_bytes);
        EXPECT_TRUE(fs::is_empty(path("tmp")));
        // Removed so that the next case's check that `app.sig` exists proves a new write, not a
        // leftover.
        fs::remove(path("app.sig"));
    }
}

// The same round trip with signing as a part of `wrap`: the first command has the key and saves
// the signature, the second has only `app.sig`. Equal bytes carry the first file's signature over
// to the second.
TEST_F(SignDetached, ABuildSignedAsItIsPackedTakesTheSavedSignature) {
    RunResult signed_build =
        packer({"wrap", "--jar", sample_jar().string(), "--out", "one.exe", "--set",
                "min_version=", "--sign", "--cert", cert_file("ec.pem"), "--key",
                cert_file("ec.key"), "--detached-out", "app.sig"});
    ASSERT_EQ(signed_build.status, 0) << signed_build.err;
    RunResult applied = packer({"wrap", "--jar", sample_jar().string(), "--out", "two.exe", "--set",
                                "min_version=", "--sign", "--detached-in", "app.sig"});
    ASSERT_EQ(applied.status, 0) << applied.err;
    EXPECT_TRUE(same_bytes(path("one.exe"), path("two.exe")));
    expect_runs(path("two.exe"));
}

// A refused use of a saved signature. `options` follow `sign other/app.exe`, and `message` is
// looked for inside the error output, so it may stop where the wording varies, as before openssl's
// own reason.
struct BadSaved {
    const char* what;
    std::vector<std::string> options;
    const char* message;
};

TEST_F(SignDetached, ASignatureOfOtherBytesIsOneLineAndWritesNothing) {
    build_in("one");
    // Signed to another name, which leaves `one/app.exe` unsigned and makes `app.sig` a genuine
    // signature for the cases below.
    ASSERT_EQ(packer({"sign", "one/app.exe", "--out", "one/signed.exe", "--detached-out", "app.sig",
                      "--cert", cert_file("ec.pem"), "--key", cert_file("ec.key")})
                  .status,
              0);
    // The changed title gives this build other bytes, so `app.sig` is well formed but does not
    // belong to it.
    build_in("other", {"message_title=Another build"});
    write_text(path("junk.sig"), "not a signature at all\n");
    const BadSaved cases[] = {
        {"another build",
         {"--detached-in", "app.sig"},
         "app.exe: the saved signature app.sig is not this file's: it was made for other bytes\n"},
        {"no signature",
         {"--detached-in", "junk.sig"},
         "junk.sig: is no signature openssl can read: "},
        {"a missing signature",
         {"--detached-in", "none.sig"},
         "none.sig: cannot open: no such file or directory\n"},
        {"a key as well",
         {"--detached-in", "app.sig", "--cert", cert_file("ec.pem"), "--key", cert_file("ec.key")},
         "corvanel: give one of --cert with --key"},
        {"saved and saving",
         {"--detached-in", "app.sig", "--detached-out", "again.sig"},
         "corvanel: --detached-in applies a saved signature; --detached-out saves one\n"},
        {"a time stamp asked for",
         {"--detached-in", "app.sig", "--timestamp", "http://127.0.0.1:9/"},
         "corvanel: --detached-in takes no --timestamp\n"},
        {"an output that is the signature",
         {"--detached-in", "app.sig", "--out", "app.sig"},
         "app.sig: is also an input of the signature; write the output to another file\n"},
    };
    const Bytes other = read_file(path("other/app.exe"));
    const Bytes signature = read_file(path("app.sig"));
    // Taken once the inputs exist and before the first failing run; every case is compared with
    // this same list.
    const std::vector<std::string> before = left_behind();
    for (const BadSaved& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = {"sign", "other/app.exe"};
        // A case with an `--out` of its own keeps it, as the last one does with `app.sig`; the
        // others get `other/signed.exe`, which would show in the listing if it were written.
        if (std::find(c.options.begin(), c.options.end(), "--out") == c.options.end())
            arguments.insert(arguments.end(), {"--out", "other/signed.exe"});
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        RunResult failed = packer(arguments);
        EXPECT_EQ(failed.status, 2);
        EXPECT_THAT(failed.err, HasSubstr(c.message));
        // Exactly one newline: this holds the message to a single line even where the table gives
        // only its beginning.
        EXPECT_EQ(std::count(failed.err.begin(), failed.err.end(), '\n'), 1) << failed.err;
        EXPECT_EQ(read_file(path("other/app.exe")), other);
        // This matters most in the last case, where the signature is also named as the output and
        // must survive.
        EXPECT_EQ(read_file(path("app.sig")), signature);
        // The listing is recursive and covers `tmp`, so it would also show a stray `again.sig` or
        // a scratch file.
        EXPECT_EQ(left_behind(), before);
    }
}

}  // namespace
}  // namespace packer
