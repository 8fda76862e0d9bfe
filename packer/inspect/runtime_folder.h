// A bundled runtime folder, checked for being a Windows runtime of the
// width the launcher asks for: a JDK built for another system or machine
// is easily copied beside a program by mistake, and only fails on the
// user's machine.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "packer/resources/resource_tree.h"

namespace packer {

// What is wrong with `folder` as a Windows runtime, one line naming it, or
// nothing. `bits` is 32 or 64 as runtime_bits asks, 0 when it asks for
// neither: then either width is taken (x86 / i586 / i386 or amd64 / x86_64
// in release, with executables of that machine); aarch64 and the others
// never, since the launcher can ask for neither. Its release must say
// OS_NAME="Windows"; bin/javaw.exe must be there, and it and bin/java.exe
// (when there) must be PE files of the machine release names.
std::optional<std::string> runtime_folder_problem(const std::filesystem::path& folder, int bits);

// The folder a launcher file's runtime_dir entry names beside `file`, as
// the launcher resolves it; nothing when the entry is empty or names a
// folder of its own (a drive, a share, the root), which only the user's
// machine has.
std::optional<std::filesystem::path> bundled_runtime_folder(const ResourceTree& tree,
                                                            const std::filesystem::path& file);

// The runtime_bits entry: 32 or 64, else 0.
int runtime_bits_entry(const ResourceTree& tree);

}  // namespace packer
