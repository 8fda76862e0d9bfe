// What wixl's preprocessor would change in a text: it reads every '$' in a
// value ("A$B" becomes "AB", $(env.X) is expanded) and has no escape that
// works everywhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace packer {

// Why wixl would not keep `text` as it is, or nothing.
std::optional<std::string> wixl_text_problem(std::string_view text);

}  // namespace packer
