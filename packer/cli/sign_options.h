// The signing options of `sign`, `wrap --sign` and `msi --sign`, the same
// on every command that signs.
#pragma once

#include <CLI/CLI.hpp>

#include "packer/commands/sign_command.h"

namespace packer {

// Adds the options of SignOptions to a command, writing into `options`.
void add_signing_options(CLI::App& command, SignOptions& options);

// True when any of those options was given to `command`.
bool any_signing_option(const CLI::App& command);

}  // namespace packer
