// An outside signing program given as one text (`--signer`), run with no
// shell: the text is split into words at spaces and tabs; single or double
// quotes group a word's characters, spaces included, and are removed; there
// is no other expansion (no escapes, variables or wildcards). `{in}` and
// `{out}` in any word are replaced by the file to sign and the file to
// write; a program that signs in place names `{in}` alone.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "packer/base/result.h"

namespace packer {

struct SignerProgram {
    std::vector<std::string> words;  // the program first, then its arguments
    bool in_place = false;           // no `{out}`: it signs `{in}` itself
};

// Fails with one line on an empty command, an unclosed quote or a command
// that names no `{in}`.
Result<SignerProgram> parse_signer_program(const std::string& text);

// The argument list for one run: `{in}` and `{out}` replaced in every word
// but the program's.
std::vector<std::string> signer_arguments(const SignerProgram& program,
                                          const std::filesystem::path& input,
                                          const std::filesystem::path& output);

}  // namespace packer
