// corvanel: packs a Java application into a Windows launcher file, and shows
// or checks such files. The command line is built from the verb table
// (verbs.def); the verb given runs, and errors leave as one line.
#include <CLI/CLI.hpp>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "packer/base/file_io.h"
#include "packer/base/interrupts.h"
#include "packer/cli/verbs.h"
#include "packer/commands/sign_command.h"
#include "packer/image/launcher_image.h"
#include "packer/signing/secret.h"

namespace {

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

    std::vector<CLI::App*> commands;
    for (const packer::Verb& verb : packer::verbs()) {
        commands.push_back(app.add_subcommand(std::string(verb.name), std::string(verb.help)));
        verb.add_options(*commands.back());
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& failure) {
        if (failure.get_exit_code() == 0) return app.exit(failure);
        return packer::report("corvanel: " + packer::lower_first(failure.what()) +
                              " (see corvanel --help)");
    }
    for (std::size_t i = 0; i < commands.size(); ++i)
        if (commands[i]->parsed()) return packer::verbs()[i].run(*commands[i]);
    return packer::report("corvanel: a subcommand is required (see corvanel --help)");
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
