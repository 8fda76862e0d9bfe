// corvanel sign: signs a launcher file, in place or into --out.
#include <filesystem>
#include <string>

#include "packer/base/file_io.h"
#include "packer/cli/sign_options.h"
#include "packer/cli/verbs.h"

namespace packer {
namespace {

struct SignArguments {
    std::string file;
    std::string out;
    SignOptions signing;
};

SignArguments& arguments() {
    static SignArguments held;
    return held;
}

}  // namespace

void add_sign_options(CLI::App& command) {
    SignArguments& sign = arguments();
    command.add_option("FILE", sign.file, "The launcher file")->required()->type_name("");
    command.add_option("--out", sign.out, "Write the signed file here (default: FILE itself)")
        ->type_name("FILE");
    add_signing_options(command, sign.signing);
    command.footer("The key's password comes from --pass-file or $" +
                   std::string(kPasswordVariable) +
                   ".\nExit status: 0 signed, 2 bad usage or bad input (nothing is written).");
}

int run_sign(const CLI::App&) {
    const SignArguments& sign = arguments();
    Status done = sign_launcher_file(
        path_from_utf8(sign.file),
        sign.out.empty() ? std::filesystem::path() : path_from_utf8(sign.out), sign.signing);
    return done ? 0 : report(done.message());
}

}  // namespace packer
