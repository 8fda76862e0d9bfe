/*
 * Screens a text for the dollar sign before it goes to wixl.
 */
#include "packer/msi/wixl_text.h"

namespace packer {

std::optional<std::string> wixl_text_problem(std::string_view text) {
    if (text.find('$') == std::string_view::npos) return std::nullopt;
    return "holds a \"$\", which wixl's preprocessor drops or expands";
}

}  // namespace packer
