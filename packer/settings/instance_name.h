// The single instance's identity (single_instance_name): the rules for a
// name given, and the default for a file packed without one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace packer {

// Why `name` cannot name a single instance, or nothing: the launcher makes a
// named object and a folder of it, so it must be a file name, which the
// object's namespace takes too (no \ / : * ? " < > |, no control character,
// not ending in a dot or a blank, not empty).
std::optional<std::string> instance_name_problem(std::string_view name);

// The name a file packed with single_instance and no single_instance_name
// gets: the output's file name without its extension (`stem`, UTF-8),
// followed by "-" and the installer's upgrade code (without braces, upper
// case) when the configuration's [msi] table gives one.
std::string default_instance_name(std::string_view stem,
                                  const std::optional<std::string>& upgrade_code);

}  // namespace packer
