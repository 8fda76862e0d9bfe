// `corvanel sign`, and signing for other commands (`wrap --sign`, `msi
// --sign`): Authenticode signatures made by osslsigncode. A launcher file keeps running after it
// is signed: its archive's comment is set to cover exactly the padding and
// the certificate table osslsigncode appends, so java still finds the
// archive at the file's end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "packer/base/result.h"

namespace packer {

struct SignOptions {
    std::filesystem::path cert;    // PEM or DER certificate (with its chain)
    std::filesystem::path key;     // its private key, or a pkcs11: URI on a token
    std::filesystem::path pkcs12;  // or both in one PKCS#12 bundle
    // The token's PKCS#11 module; `key` is then the key's URI, and without
    // `cert` the certificate is read from the token beside the key.
    std::filesystem::path pkcs11_module;
    std::filesystem::path pass_file;  // the key's password or the token's PIN
    std::string description;
    std::string url;
    std::string timestamp_url;
    // A time-stamp authority of one's own, osslsigncode's built-in one, for
    // builds without a network.
    std::filesystem::path timestamp_cert;
    std::filesystem::path timestamp_key;
    std::string hash;  // empty: sha256
    // An outside signing program instead of osslsigncode with a key, as
    // `--signer` gives it (see sign_program.h).
    std::string signer;
    // Where the signature is saved once the file is signed.
    std::filesystem::path detached_out;
    // A signature saved before, applied instead of signing: no key is needed.
    std::filesystem::path detached_in;
};

// The key's password comes from --pass-file, else from this variable; it is
// never an option's value.
constexpr const char* kPasswordVariable = "CORVANEL_SIGN_PASSWORD";

// Signs files with osslsigncode under one set of options: the password read
// once and handed over on standard input, and the certificates a result is
// verified against gathered in a private folder.
class Signer {
   public:
    static Result<Signer> create(const SignOptions& options);

    // Signs `input` into `output`, which must not exist yet.
    Status sign(const std::filesystem::path& input, const std::filesystem::path& output) const;
    // osslsigncode's verification of a signed file against the given
    // certificates, or, where none was given (a token's own certificate, an
    // outside signer, a saved signature), the certificates it carries.
    Status verify(const std::filesystem::path& signed_file) const;
    // The certificate table's size a signing gives, where it is known before
    // signing (a saved signature's); 0 when only a signing tells.
    std::uint32_t expected_table_size() const;
    // Saves the signature of `signed_file` when --detached-out asks for it.
    Status save_signature(const std::filesystem::path& signed_file) const;
    // Who signs, for messages: "osslsigncode" or "the signer PROGRAM".
    std::string tool() const;
    // A private folder (0700) for scratch files, removed with the signer.
    const std::filesystem::path& scratch() const;
    // Fails when writing `target` would overwrite one of the signature's
    // own inputs (certificate, key, password file).
    Status check_output(const std::filesystem::path& target) const;

   private:
    struct State;
    explicit Signer(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

// Signs the launcher file `input` afresh (an old signature is dropped) and
// writes it to `output` (the input itself when empty). The signed file is
// checked and verified before it is renamed into place: on failure nothing
// is written and the input is as it was.
Status sign_launcher_file(const std::filesystem::path& input, const std::filesystem::path& output,
                          const SignOptions& options);

// Signs the installer package `package` in place: osslsigncode signs it into
// a file beside it, which is verified before it replaces the unsigned one.
// Messages name `output`, the file the package becomes; on failure the
// unsigned package is as it was and nothing else is left.
Status sign_installer_package(const Signer& signer, const std::filesystem::path& package,
                              const std::filesystem::path& output);

}  // namespace packer
