// corvanel wrap: the settings, the input files and the raw entries, and
// signing the written file.
#include <iostream>
#include <string>

#include "packer/base/file_io.h"
#include "packer/cli/sign_options.h"
#include "packer/cli/verbs.h"
#include "packer/commands/wrap_command.h"
#include "packer/settings/config_values.h"
#include "packer/settings/packer_keys.h"

namespace packer {
namespace {

struct WrapArguments {
    WrapRequest request;
    bool sign = false;
    SignOptions signing;
};

WrapArguments& arguments() {
    static WrapArguments held;
    return held;
}

// One option per input file, and the keys that name files in the config.
std::string add_input_files(CLI::App& command, WrapRequest& request) {
    std::string keys;
    for (const InputFileKind& input : input_files()) {
        command
            .add_option_function<std::string>(
                std::string(input.option),
                [&request, key = input.key](const std::string& value) {
                    request.files[key] = path_from_utf8(value);
                },
                std::string(input.help))
            ->type_name("FILE");
        if (input.in_config) keys += (keys.empty() ? "" : ", ") + std::string(input.key);
    }
    return keys;
}

}  // namespace

void add_wrap_options(CLI::App& command) {
    WrapArguments& wrap = arguments();
    command
        .add_option_function<std::string>(
            "CONFIG.toml",
            [&wrap](const std::string& value) { wrap.request.config = path_from_utf8(value); },
            "TOML file of settings (paths in it are relative to it)")
        ->type_name("");
    const std::string file_keys = add_input_files(command, wrap.request);
    command.add_flag("--console", wrap.request.console,
                     "Use the console launcher (as console = true in the config)");
    // One value per occurrence, so that a config file after them stays positional.
    command.add_option("--set", wrap.request.sets, "Set a config key, overriding the file")
        ->type_name("KEY=VALUE")
        ->allow_extra_args(false);
    command
        .add_option("--entry", wrap.request.entries,
                    "Store a raw RT_RCDATA entry: TEXT and a NUL, unchecked")
        ->type_name("ID=TEXT")
        ->allow_extra_args(false);
    command
        .add_option("--entry-hex", wrap.request.hex_entries,
                    "Store a raw RT_RCDATA entry of exact bytes, unchecked")
        ->type_name("ID=HEX")
        ->allow_extra_args(false);
    command.add_flag("--sign", wrap.sign, "Sign the written file (the options of sign)");
    add_signing_options(command, wrap.signing);
    command.footer(keys_help(file_keys, packer_keys_help()) +
                   "Exit status: 0 written, 2 bad usage or bad input (nothing is written).");
}

int run_wrap(const CLI::App& command) {
    WrapArguments& wrap = arguments();
    if (!wrap.sign && any_signing_option(command))
        return report("corvanel: the signing options need --sign");
    return report_written(
        wrap_command(wrap.request, &std::cout, wrap.sign ? &wrap.signing : nullptr));
}

}  // namespace packer
