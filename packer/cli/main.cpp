// corvanel: packs a Java application into a Windows launcher file, and shows
// or checks such files. Parses options, calls the library, reports errors.
#include <CLI/CLI.hpp>
#include <cctype>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "packer/base/file_io.h"
#include "packer/base/interrupts.h"
#include "packer/signing/secret.h"
#include "packer/cli/sign_options.h"
#include "packer/commands/check_command.h"
#include "packer/commands/msi_command.h"
#include "packer/commands/show_command.h"
#include "packer/commands/wrap_command.h"
#include "packer/image/launcher_image.h"
#include "packer/settings/config_values.h"
#include "packer/settings/packer_keys.h"

namespace {

constexpr int kFailedCheck = 1;
constexpr int kBadInput = 2;

// Every error leaves through here: one line on standard error.
int report(const std::string& message, int status = kBadInput) {
    std::cerr << message << "\n";
    return status;
}

// One option per input file, and the keys that name files in the config.
std::string add_input_files(CLI::App& command, packer::WrapRequest& request) {
    std::string keys;
    for (const packer::InputFileKind& input : packer::input_files()) {
        command
            .add_option_function<std::string>(
                std::string(input.option),
                [&request, key = input.key](const std::string& value) {
                    request.files[key] = packer::path_from_utf8(value);
                },
                std::string(input.help))
            ->type_name("FILE");
        if (input.in_config) keys += (keys.empty() ? "" : ", ") + std::string(input.key);
    }
    return keys;
}

CLI::App* add_msi_command(CLI::App& app, packer::MsiRequest& request, bool& sign,
                          packer::SignOptions& signing) {
    CLI::App* msi = app.add_subcommand(
        "msi", "Write a Windows Installer package of a launcher file (needs wixl and msitools)");
    msi->add_option_function<std::string>(
           "CONFIG.toml", [&request](const std::string& value) { request.config = value; },
           "TOML file with an [msi] table (default: corvanel.toml)")
        ->type_name("");
    const auto path = [](std::optional<std::filesystem::path>& target) {
        return [&target](const std::string& value) { target = value; };
    };
    msi->add_option_function<std::string>(
           "--out", path(request.out), "The package to write (default: the launcher's name, .msi)")
        ->type_name("FILE");
    msi->add_option_function<std::string>("--exe", path(request.exe),
                                          "The launcher file, overriding msi.exe")
        ->type_name("FILE");
    msi->add_option_function<std::string>("--runtime-dir", path(request.runtime_dir),
                                          "The bundled runtime folder, overriding msi.runtime_dir")
        ->type_name("DIR");
    msi->add_option_function<std::string>(
           "--arch", [&request](const std::string& value) { request.x64 = value == "x64"; },
           "x86 (default) or x64: which Program Files the package installs to")
        ->check(CLI::IsMember({"x86", "x64"}))
        ->type_name("x86|x64");
    msi->add_flag("--sign", sign, "Sign the package (the options of sign)");
    packer::add_sign_options(*msi, signing);
    msi->footer(
        "Times in the package come from SOURCE_DATE_EPOCH (default 0): the same inputs give the "
        "same bytes.\n"
        "The key's password comes from --pass-file or $" +
        std::string(packer::kPasswordVariable) +
        ".\n"
        "Exit status: 0 written, 2 bad usage, bad input or a failed tool (nothing is written).");
    return msi;
}

// The launcher images built into this packer, one line each after the version.
struct BuiltInImage {
    const char* flavour;
    const std::size_t& size;
};
const BuiltInImage kBuiltInImages[] = {{"gui", kLauncherImage_size}};

std::string version_text() {
    std::string text = "corvanel " CORVANEL_VERSION;
    for (const BuiltInImage& image : kBuiltInImages)
        text += std::string("\nlauncher image (") + image.flavour +
                "): " + std::to_string(image.size) + " bytes";
    return text;
}

// The arguments are UTF-8; so is every text the commands print.
int run(int argc, char** argv) {
    packer::install_interrupt_handlers();
    packer::take_secret_variable(packer::kPasswordVariable);
    CLI::App app{"corvanel " CORVANEL_VERSION
                 ": packs a Java application into one Windows program"};
    app.name("corvanel");
    app.set_version_flag("--version", version_text());
    app.require_subcommand(1);

    packer::WrapRequest wrap;
    CLI::App* wrap_command = app.add_subcommand(
        "wrap", "Write a launcher file: the launcher, its settings, icon and splash, then the JAR");
    wrap_command
        ->add_option_function<std::string>(
            "CONFIG.toml",
            [&wrap](const std::string& value) { wrap.config = packer::path_from_utf8(value); },
            "TOML file of settings (paths in it are relative to it)")
        ->type_name("");
    const std::string file_keys = add_input_files(*wrap_command, wrap);
    wrap_command->add_flag("--console", wrap.console,
                           "Use the console launcher (as console = true in the config)");
    // One value per occurrence, so that a config file after them stays positional.
    wrap_command->add_option("--set", wrap.sets, "Set a config key, overriding the file")
        ->type_name("KEY=VALUE")
        ->allow_extra_args(false);
    wrap_command
        ->add_option("--entry", wrap.entries,
                     "Store a raw RT_RCDATA entry: TEXT and a NUL, unchecked")
        ->type_name("ID=TEXT")
        ->allow_extra_args(false);
    wrap_command
        ->add_option("--entry-hex", wrap.hex_entries,
                     "Store a raw RT_RCDATA entry of exact bytes, unchecked")
        ->type_name("ID=HEX")
        ->allow_extra_args(false);
    bool wrap_sign = false;
    packer::SignOptions wrap_signing;
    wrap_command->add_flag("--sign", wrap_sign, "Sign the written file (the options of sign)");
    packer::add_sign_options(*wrap_command, wrap_signing);
    wrap_command->footer(
        packer::keys_help(file_keys,
                          packer::packer_keys_help() +
                              packer::key_help_line(packer::kConsoleKey, packer::kConsoleHelp)) +
        "Exit status: 0 written, 2 bad usage or bad input (nothing is written).");

    std::string show_file;
    bool show_json = false;
    CLI::App* show = app.add_subcommand("show", "Print what a launcher file holds");
    show->add_option("FILE", show_file, "The launcher file")->required()->type_name("");
    show->add_flag("--json", show_json, "Print JSON for scripts");

    std::string check_file;
    CLI::App* check = app.add_subcommand(
        "check", "Verify a launcher file's layout: status 0 when it holds, else 1");
    check->add_option("FILE", check_file, "The launcher file")->required()->type_name("");

    std::string sign_file;
    std::string sign_out;
    packer::SignOptions signing;
    CLI::App* sign =
        app.add_subcommand("sign", "Sign a launcher file with osslsigncode so that it still runs");
    sign->add_option("FILE", sign_file, "The launcher file")->required()->type_name("");
    sign->add_option("--out", sign_out, "Write the signed file here (default: FILE itself)")
        ->type_name("FILE");
    packer::add_sign_options(*sign, signing);
    sign->footer("The key's password comes from --pass-file or $" +
                 std::string(packer::kPasswordVariable) +
                 ".\nExit status: 0 signed, 2 bad usage or bad input (nothing is written).");
    packer::MsiRequest msi_request;
    msi_request.notes = &std::cout;
    bool msi_sign = false;
    packer::SignOptions msi_signing;
    CLI::App* msi = add_msi_command(app, msi_request, msi_sign, msi_signing);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& failure) {
        if (failure.get_exit_code() == 0) return app.exit(failure);
        return report("corvanel: " + packer::lower_first(failure.what()) +
                      " (see corvanel --help)");
    }

    if (wrap_command->parsed() || msi->parsed()) {
        if (wrap_command->parsed() ? !wrap_sign && packer::any_sign_option(*wrap_command)
                                   : !msi_sign && packer::any_sign_option(*msi))
            return report("corvanel: the signing options need --sign");
        // The options and the password are read before the package is built.
        std::optional<packer::Signer> msi_signer;
        if (msi->parsed() && msi_sign) {
            packer::Result<packer::Signer> signer = packer::Signer::create(msi_signing);
            if (!signer) return report(signer.message());
            msi_signer.emplace(std::move(*signer));
            msi_request.sign = [&msi_signer](const std::filesystem::path& package,
                                             const std::filesystem::path& out) {
                return packer::sign_installer_package(*msi_signer, package, out);
            };
        }
        packer::Result<std::vector<std::string>> done =
            wrap_command->parsed()
                ? packer::wrap_command(wrap, &std::cout, wrap_sign ? &wrap_signing : nullptr)
                : packer::msi_command(msi_request);
        if (!done) return report(done.message());
        for (const std::string& warning : *done) std::cerr << "warning: " << warning << "\n";
        return 0;
    }
    if (show->parsed()) {
        packer::Status done =
            packer::show_command(packer::path_from_utf8(show_file), show_json, std::cout);
        return done ? 0 : report(done.message());
    }
    if (sign->parsed()) {
        packer::Status done = packer::sign_launcher_file(
            packer::path_from_utf8(sign_file),
            sign_out.empty() ? std::filesystem::path() : packer::path_from_utf8(sign_out), signing);
        return done ? 0 : report(done.message());
    }
    packer::Result<std::vector<std::string>> problems =
        packer::check_command(packer::path_from_utf8(check_file));
    if (!problems) return report(problems.message());
    for (const std::string& problem : *problems) report(problem);
    if (!problems->empty()) return kFailedCheck;
    std::cout << check_file << ": ok\n";
    return 0;
}

}  // namespace

#ifdef _WIN32
// The wide command line, as UTF-8; the console shows UTF-8 while the packer
// runs and gets its own code page back after.
int wmain(int argc, wchar_t** wide_argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        const int size =
            WideCharToMultiByte(CP_UTF8, 0, wide_argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string text(size > 0 ? size - 1 : 0, '\0');
        if (size > 1)
            WideCharToMultiByte(CP_UTF8, 0, wide_argv[i], -1, text.data(), size, nullptr, nullptr);
        arguments.push_back(std::move(text));
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const UINT console_code_page = GetConsoleOutputCP();
    if (console_code_page != 0) SetConsoleOutputCP(CP_UTF8);
    const int status = run(argc, argv.data());
    std::cout.flush();
    if (console_code_page != 0) SetConsoleOutputCP(console_code_page);
    return status;
}
#else
int main(int argc, char** argv) { return run(argc, argv); }
#endif
