#include "packer/cli/sign_options.h"

namespace packer {
namespace {

constexpr const char* kSignOptionNames[] = {
    "--cert",        "--key",    "--pkcs12",       "--pkcs11-module",  "--pass-file",
    "--description", "--url",    "--timestamp",    "--timestamp-cert", "--timestamp-key",
    "--hash",        "--signer", "--detached-out", "--detached-in"};

}  // namespace

void add_signing_options(CLI::App& command, SignOptions& options) {
    const auto path_option = [&command](const char* name, std::filesystem::path& value,
                                        const char* help) {
        command
            .add_option_function<std::string>(
                name, [&value](const std::string& text) { value = text; }, help)
            ->type_name("FILE");
    };
    path_option("--cert", options.cert, "The signing certificate, PEM or DER, with its chain");
    path_option("--key", options.key,
                "The certificate's private key, or with --pkcs11-module its pkcs11: URI");
    path_option("--pkcs12", options.pkcs12, "A PKCS#12 bundle of certificate and key instead");
    path_option("--pkcs11-module", options.pkcs11_module,
                "The PKCS#11 module of the token holding the key (without --cert, the "
                "certificate is read from the token)");
    path_option("--pass-file", options.pass_file,
                "A file holding the key's password or the token's PIN (else "
                "$CORVANEL_SIGN_PASSWORD)");
    command
        .add_option("--signer", options.signer,
                    "Sign with this program instead: 'PROGRAM ARG... {in} {out}', split at "
                    "spaces, quotes grouping, no shell")
        ->type_name("COMMAND");
    path_option("--detached-out", options.detached_out, "Save the signature to this file too");
    path_option("--detached-in", options.detached_in,
                "Apply a signature saved by --detached-out to the same unsigned build (no key)");
    command.add_option("--description", options.description, "The signed program's description")
        ->type_name("TEXT");
    command.add_option("--url", options.url, "A web page about the program")->type_name("URL");
    command.add_option("--timestamp", options.timestamp_url, "An RFC 3161 time-stamp server")
        ->type_name("URL");
    path_option("--timestamp-cert", options.timestamp_cert,
                "Time-stamp with this authority's certificate, without a server");
    path_option("--timestamp-key", options.timestamp_key, "That authority's private key");
    command.add_option("--hash", options.hash, "The digest: sha256 (default), sha384 or sha512")
        ->check(CLI::IsMember({"sha256", "sha384", "sha512"}))
        ->type_name("HASH");
}

bool any_signing_option(const CLI::App& command) {
    for (const char* name : kSignOptionNames)
        if (command.count(name)) return true;
    return false;
}

}  // namespace packer
