#include "packer/settings/version_window.h"

#include "packer/settings/config_values.h"

#include <string>

namespace packer {
namespace {

// A version name as runtimes register it: numbers joined by dots, and an
// update number after an underscore (1.8, 1.6.0_10, 17.0.2).
bool is_version_name(std::string_view text) {
    const std::size_t underscore = text.find('_');
    const std::string_view numbers = text.substr(0, underscore);
    const auto all_digits = [](std::string_view part) {
        if (part.empty()) return false;
        for (const char c : part)
            if (c < '0' || c > '9') return false;
        return true;
    };
    if (underscore != std::string_view::npos && !all_digits(text.substr(underscore + 1)))
        return false;
    std::size_t at = 0;
    while (true) {
        const std::size_t dot = numbers.find('.', at);
        if (!all_digits(numbers.substr(at, dot - at))) return false;
        if (dot == std::string_view::npos) return true;
        at = dot + 1;
    }
}

Status check_syntax(std::string_view key, std::optional<std::string_view> bound) {
    if (!bound || bound->empty() || is_version_name(*bound)) return {};
    return error(std::string(key) + ": \"" + std::string(*bound) +
                 "\" is not a version name such as 1.8, 1.6.0_10 or 17.0.2");
}

Status check_legacy_order(std::string_view min, std::string_view max) {
    // Byte order: a name at or above min and at or below max exists only
    // when min itself is at or below max.
    if (min <= max) return {};
    return error("min_version " + std::string(min) + " orders after max_version " +
                 std::string(max) +
                 ": the installed-runtime search compares names character by character (so 9 "
                 "orders after 11 and 1.10 before 1.4.2), and no runtime can lie between them");
}

}  // namespace

Status check_version_window(RuntimeSearch search, std::optional<std::string_view> min,
                            std::optional<std::string_view> max) {
    // The listed search reads versions with the launcher's own parser.
    if (search == RuntimeSearch::kListed) {
        if (std::optional<std::string> problem =
                version_window_problem(true, min.value_or(""), max.value_or("")))
            return error(*problem);
        return {};
    }
    if (Status syntax = check_syntax("min_version", min); !syntax) return syntax;
    if (Status syntax = check_syntax("max_version", max); !syntax) return syntax;
    if (!min || !max || max->empty()) return {};
    switch (search) {
        case RuntimeSearch::kLegacy:
            return check_legacy_order(*min, *max);
        case RuntimeSearch::kListed:
            break;
    }
    return {};
}

}  // namespace packer
