// The names Windows takes as one part of a path, for everything the packer
// puts into an installer package: a name the host's file system holds may
// mean another place on Windows ("..\\x" is a path there, "NUL.txt" is the
// null device, "A" and "a" are one file).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace packer {

// Why Windows would not take `name` as one file or folder name, or nothing.
std::optional<std::string> windows_name_problem(std::string_view name);

// `name` as Windows compares names: the same text for two names that
// differ only in case (ASCII and Latin-1 letters; UTF-8 elsewhere kept).
std::string windows_name_key(std::string_view name);

}  // namespace packer
