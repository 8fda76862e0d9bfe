// `sign --signer`: an outside signing program run without a shell, given the
// prepared file and a name to write, its result checked, verified and moved
// into place like osslsigncode's own. The stand-in signers are small
// scripts; the one that signs runs the real osslsigncode.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "packer/commands/sign_command_test_support.h"

namespace packer {
namespace {

using ::testing::HasSubstr;
using namespace packer::testing;
namespace fs = std::filesystem;

class SignWithProgram : public SignCommandTest {
   protected:
    // A stand-in signer in bin/, a shell script with `body` after a line
    // that records its arguments, one a line, and its standard input.
    void signer(const std::string& name, const std::string& body) {
        fs::create_directories(path("bin"));
        const fs::path script = path("bin") / name;
        fs::create_directories(path("records"));
        // `cat` reads to the end of standard input before `body` starts, so the body finds it used
        // up, and a signer whose input stayed open would hang here. The body comes last, so its
        // exit status is the script's unless it exits earlier.
        write_text(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" >>" +
                               shell_quote(path("records/args.txt").string()) + "\ncat >>" +
                               shell_quote(path("records/stdin.txt").string()) + "\n" + body +
                               "\n");
        // The packer starts the script by its path, which needs the execute bit.
        chmod(script.string().c_str(), 0755);
    }
};

// osslsigncode with the RSA key, whose password the stand-in takes from a
// variable of its own, as a cloud signer takes its token.
std::string osslsigncode_body(const std::string& in, const std::string& out) {
    // `in` and `out` are pasted in as shell text, so callers pass them already quoted, as `"$2"`.
    // `-readpass -` takes the password from standard input, which the pipe supplies without a
    // newline.
    return "printf '%s' \"$STANDIN_SECRET\" | osslsigncode sign -certs " +
           shell_quote(cert_file("rsa.pem")) + " -key " + shell_quote(cert_file("rsa.key")) +
           " -readpass - -in " + in + " -out " + out + " >/dev/null";
}

TEST_F(SignWithProgram, AnOutsideSignersFileVerifiesAndRuns) {
    // The space in the name forces the command to quote it. `$1` is `--in`, `$2` the input and
    // `$3` the word `--out=NAME`; `${3#--out=}` strips the prefix and leaves NAME.
    signer("stand in", osslsigncode_body("\"$2\"", "\"${3#--out=}\""));
    // Gets only `{in}`: it signs to a second name and moves that over its input if signing
    // succeeded, so the packer has to find the result in the input's place.
    signer("in-place",
           osslsigncode_body("\"$1\"", "\"$1.signed\"") + " && mv \"$1.signed\" \"$1\"");
    // `exec` puts osslsigncode in the shell's place, so its exit status is what the packer sees.
    signer("ecdsa", "exec osslsigncode sign -certs " + shell_quote(cert_file("ec.pem")) + " -key " +
                        shell_quote(cert_file("ec.key")) + " -in \"$1\" -out \"$2\" >/dev/null");
    const struct {
        const char* what;
        std::string command;
        const char* trusted;
    } cases[] = {
        {"quoted words, {out} inside a word",
         "'" + path("bin/stand in").string() + "' \"--in\" {in} --out={out} 'two words'",
         "rsa.pem"},
        {"signing in place", path("bin/in-place").string() + " {in}", "rsa.pem"},
        {"ecdsa, whose table size varies", path("bin/ecdsa").string() + " {in} {out}", "ec.pem"},
    };
    packed();
    const Bytes unsigned_bytes = read_file(path("app.exe"));
    // `packer()` puts this text into its command line as it stands, hence the quoting here. The
    // RSA cases can sign only if the packer passes the variable on to the signer.
    extra_environment = "STANDIN_SECRET=" + shell_quote(kRsaPassword);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path("signed.exe"));
        // Only the arguments are cleared. `stdin.txt` gathers the input of all three signers, so
        // the one check after the loop covers every case.
        fs::remove(path("records/args.txt"));
        // The password is set although no signer needs it, so that it would be recorded if the
        // packer passed it on as input.
        RunResult signed_run =
            packer({"sign", "app.exe", "--out", "signed.exe", "--signer", c.command}, "a secret");
        ASSERT_EQ(signed_run.status, 0) << signed_run.err;
        EXPECT_EQ(signed_run.out + signed_run.err, "");
        // The signing in place must have worked on a copy, not on `app.exe` itself.
        EXPECT_EQ(read_file(path("app.exe")), unsigned_bytes);
        expect_verifies(path("signed.exe"), cert_file(c.trusted));
        expect_runs(path("signed.exe"));
        expect_checks(path("signed.exe"));
        EXPECT_TRUE(fs::is_empty(path("tmp")));
    }
    // Nothing came on standard input, where the packer's own password goes.
    EXPECT_EQ(text_of(read_file(path("records/stdin.txt"))), "");
}

TEST_F(SignWithProgram, TheArgumentsAreTheCommandsWords) {
    // Exits with 1 after copying, so the run ends in failure; what counts here is the recorded
    // arguments.
    signer("record", "cp \"$2\" \"$3\" && exit 1");
    packed();
    RunResult failed =
        packer({"sign", "app.exe", "--out", "signed.exe", "--signer",
                path("bin/record").string() + " '$HOME *' {in} \"{out}\"  'a \"b\"' ''"},
               "a secret");
    // The packer's own status for a failure, not the signer's 1.
    EXPECT_EQ(failed.status, 2);
    const std::string args = text_of(read_file(path("records/args.txt")));
    // Cuts at each newline and keeps empty pieces: `x\n\n` gives `x` and an empty line, which is
    // how the final `''` stays visible.
    const std::vector<std::string> lines = [&] {
        std::vector<std::string> split;
        std::size_t at = 0;
        for (std::size_t end; (end = args.find('\n', at)) != std::string::npos; at = end + 1)
            split.push_back(args.substr(at, end - at));
        return split;
    }();
    // ASSERT, as the indexes below need all five. The double space in the command adds no word,
    // while `''` does.
    ASSERT_EQ(lines.size(), 5u) << args;
    // A shell would have replaced an unquoted `$HOME` and `*`; here both arrive as written.
    EXPECT_EQ(lines[0], "$HOME *");
    EXPECT_EQ(fs::path(lines[1]).filename(), "unsigned.exe");
    // The output is written beside the target, under a name of its own.
    EXPECT_EQ(fs::path(lines[2]).filename().string().rfind(".signed.exe.", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "a \"b\"");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(text_of(read_file(path("records/stdin.txt"))), "");
}

// A signer or command that must be refused. `more` holds options added after `--signer`, and
// `message` may be just the start of the error line.
struct BadProgram {
    const char* what;
    const char* body;  // the stand-in's script; empty: no stand-in is run
    std::string command;
    std::vector<std::string> more;
    const char* message;
};

TEST_F(SignWithProgram, AFailedSignerIsOneLineAndWritesNothing) {
    // The folder goes into the commands unquoted, so its path must hold no space or quote.
    const std::string bin = path("bin").string() + "/";
    const BadProgram cases[] = {
        {"a signer that fails",
         "echo 'cloud: the key vault said no' >&2; exit 3",
         bin + "failing {in} {out}",
         {},
         "app.exe: the signer failing failed: cloud: the key vault said no\n"},
        {"a signer that writes nothing",
         "exit 0",
         bin + "nothing {in} {out}",
         {},
         "app.exe: the signer nothing wrote no signed file\n"},
        {"a signer that copies the file unsigned",
         "cp \"$1\" \"$2\"",
         bin + "copy {in} {out}",
         {},
         "app.exe: the signer copy did not append its certificate table at byte "},
        {"a signer killed by a signal",
         "kill -9 $$",
         bin + "killed {in} {out}",
         {},
         "app.exe: the signer killed failed: it gave no reason\n"},
        {"no such program",
         "",
         bin + "absent {in} {out}",
         {},
         "app.exe: the signer absent: cannot run "},
        {"an unclosed quote",
         "",
         "sign '{in} {out}",
         {},
         "corvanel: --signer: the single quote is not closed\n"},
        {"no {in}",
         "",
         "sign {out}",
         {},
         "corvanel: --signer: the command names no {in}, the file to sign\n"},
        {"a key as well",
         "",
         "sign {in} {out}",
         {"--cert", cert_file("ec.pem")},
         "corvanel: give one of --cert with --key, --pkcs12, --pkcs11-module with --key, "
         "--signer or --detached-in\n"},
        {"a password file",
         "",
         "sign {in} {out}",
         {"--pass-file", cert_file("bundle-pass.txt")},
         "corvanel: --signer takes no --pass-file\n"},
        {"an osslsigncode option",
         "",
         "sign {in} {out}",
         {"--description", "App"},
         "corvanel: --signer takes no --description\n"},
    };
    // The script's name is the file name of the command's first word: `.../bin/failing {in} {out}`
    // gives `failing`. An empty body writes no script, which is why `absent` cannot be run.
    for (const BadProgram& c : cases)
        if (*c.body) signer(fs::path(c.command.substr(0, c.command.find(' '))).filename(), c.body);
    packed();
    const Bytes app = read_file(path("app.exe"));
    // What the stand-ins record is no output of the packer's.
    const auto listing = [this] {
        std::vector<std::string> names = left_behind();
        // Drops the `records` folder and what is in it, since the scripts add to it during the
        // runs being compared.
        names.erase(
            std::remove_if(names.begin(), names.end(),
                           [](const std::string& name) { return name.rfind("records", 0) == 0; }),
            names.end());
        return names;
    };
    // Taken after the scripts and `app.exe` are written, so that they count as expected files.
    const std::vector<std::string> before = listing();
    for (const BadProgram& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = {"sign",       "app.exe",  "--out",
                                              "signed.exe", "--signer", c.command};
        arguments.insert(arguments.end(), c.more.begin(), c.more.end());
        RunResult failed = packer(arguments);
        EXPECT_EQ(failed.status, 2);
        EXPECT_THAT(failed.err, HasSubstr(c.message));
        EXPECT_EQ(std::count(failed.err.begin(), failed.err.end(), '\n'), 1) << failed.err;
        EXPECT_EQ(failed.out, "");
        // Holds for signers that exit with 0 too: `copy` reports success, yet its unsigned result
        // is refused and never becomes `signed.exe`.
        EXPECT_EQ(read_file(path("app.exe")), app);
        EXPECT_EQ(listing(), before);
    }
}

}  // namespace
}  // namespace packer
