#include "packer/settings/instance_name.h"

#include <cctype>

namespace packer {

std::optional<std::string> instance_name_problem(std::string_view name) {
    if (name.empty()) return "must not be empty";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return "holds a control character, which a file name cannot";
        if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
            return std::string("holds '") + c + "', which a file name cannot";
    }
    if (name.back() == '.' || name.back() == ' ')
        return "ends in a dot or a blank, which Windows drops from a file name";
    return std::nullopt;
}

std::string default_instance_name(std::string_view stem,
                                  const std::optional<std::string>& upgrade_code) {
    std::string name(stem);
    if (!upgrade_code) return name;
    name += "-";
    for (const char c : *upgrade_code)
        if (c != '{' && c != '}')
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace packer
