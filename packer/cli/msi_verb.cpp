// corvanel msi: an installer package of a launcher file, signed on request.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "packer/cli/sign_options.h"
#include "packer/cli/verbs.h"
#include "packer/commands/msi_command.h"

namespace packer {
namespace {

struct MsiArguments {
    MsiRequest request;
    bool sign = false;
    SignOptions signing;
};

MsiArguments& arguments() {
    static MsiArguments held;
    return held;
}

}  // namespace

void add_msi_options(CLI::App& command) {
    MsiArguments& msi = arguments();
    MsiRequest& request = msi.request;
    request.notes = &std::cout;
    command
        .add_option_function<std::string>(
            "CONFIG.toml", [&request](const std::string& value) { request.config = value; },
            "TOML file with an [msi] table (default: corvanel.toml)")
        ->type_name("");
    const auto path = [](std::optional<std::filesystem::path>& target) {
        return [&target](const std::string& value) { target = value; };
    };
    command
        .add_option_function<std::string>(
            "--out", path(request.out), "The package to write (default: the launcher's name, .msi)")
        ->type_name("FILE");
    command
        .add_option_function<std::string>("--exe", path(request.exe),
                                          "The launcher file, overriding msi.exe")
        ->type_name("FILE");
    command
        .add_option_function<std::string>("--runtime-dir", path(request.runtime_dir),
                                          "The bundled runtime folder, overriding msi.runtime_dir")
        ->type_name("DIR");
    command
        .add_option_function<std::string>(
            "--arch", [&request](const std::string& value) { request.x64 = value == "x64"; },
            "x86 (default) or x64: which Program Files the package installs to")
        ->check(CLI::IsMember({"x86", "x64"}))
        ->type_name("x86|x64");
    command
        .add_option_function<std::string>(
            "--winget", path(request.winget_dir),
            "Also write the package's winget manifests (from [msi.winget]) into this folder")
        ->type_name("DIR");
    command.add_flag("--sign", msi.sign, "Sign the package (the options of sign)");
    add_signing_options(command, msi.signing);
    command.footer(
        "Times in the package come from SOURCE_DATE_EPOCH (default 0): the same inputs give the "
        "same bytes.\n"
        "The key's password comes from --pass-file or $" +
        std::string(kPasswordVariable) +
        ".\n"
        "Exit status: 0 written, 2 bad usage, bad input or a failed tool (nothing is written).");
}

int run_msi(const CLI::App& command) {
    MsiArguments& msi = arguments();
    if (!msi.sign && any_signing_option(command))
        return report("corvanel: the signing options need --sign");
    // The options and the password are read before the package is built.
    std::optional<Signer> signer;
    if (msi.sign) {
        Result<Signer> created = Signer::create(msi.signing);
        if (!created) return report(created.message());
        signer.emplace(std::move(*created));
        msi.request.sign = [&signer](const std::filesystem::path& package,
                                     const std::filesystem::path& out) {
            return sign_installer_package(*signer, package, out);
        };
    }
    return report_written(msi_command(msi.request));
}

}  // namespace packer
