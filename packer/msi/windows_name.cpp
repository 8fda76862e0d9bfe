/*
 * Checks single path components against Windows naming rules and folds names to a key for
 * comparing them. The check tests the characters first, then the ending, then the device names,
 * and returns the first problem as a phrase to put after the name. The key function does no
 * checking of its own, so a name it folds may still be one the check refuses.
 */
#include "packer/msi/windows_name.h"

#include <array>

namespace packer {
namespace {

constexpr std::string_view kForbidden = "\\/:*?\"<>|";

// The device names, which Windows opens as the device in any folder and
// with any extension ("nul.txt" too).
constexpr std::array<std::string_view, 4> kDevices = {"CON", "PRN", "AUX", "NUL"};
constexpr std::array<std::string_view, 2> kNumberedDevices = {"COM", "LPT"};
// The digits Windows takes after COM and LPT: 0-9 and the superscripts 1-3
// (in UTF-8).
constexpr std::array<std::string_view, 13> kDeviceDigits = {
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "\xc2\xb9", "\xc2\xb2", "\xc2\xb3"};

// Works on ASCII alone and ignores the locale, so the bytes of a UTF-8 sequence pass through
// unchanged.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equal_ignoring_case(std::string_view left, std::string_view right) {
    if (left.size() != right.size()) return false;
    for (std::size_t i = 0; i < left.size(); ++i)
        if (upper(left[i]) != upper(right[i])) return false;
    return true;
}

// "Con .txt" gives the stem "Con ", then "Con", which equals CON whatever its case.
bool is_device(std::string_view name) {
    // The part before the first dot, without the spaces Windows drops.
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    for (const std::string_view device : kDevices)
        if (equal_ignoring_case(stem, device)) return true;
    // The digit lookup below takes substr(3), which throws on a stem shorter than three bytes.
    // "COM" alone is no device either.
    if (stem.size() < 4) return false;
    // The whole rest must equal one digit: "COM10" leaves "10" and passes, while a superscript
    // matches as its two UTF-8 bytes.
    for (const std::string_view device : kNumberedDevices)
        for (const std::string_view digit : kDeviceDigits)
            if (equal_ignoring_case(stem.substr(0, 3), device) && stem.substr(3) == digit)
                return true;
    return false;
}

}  // namespace

std::optional<std::string> windows_name_problem(std::string_view name) {
    if (name.empty()) return "is an empty name";
    if (name == "." || name == "..") return "is \"" + std::string(name) + "\", not a name";
    for (const char c : name) {
        // Where char is signed, the bytes of "é" are negative and would count as control
        // characters without the cast.
        if (static_cast<unsigned char>(c) < 0x20) return "holds a control character";
        if (kForbidden.find(c) != std::string_view::npos)
            return "holds \"" + std::string(1, c) +
                   "\", which Windows does not allow in a name (\\ / : * ? \" < > |)";
    }
    // back() needs a name that is not empty, which the first check ensures.
    if (name.back() == '.' || name.back() == ' ')
        return "ends in a dot or a space, which Windows drops";
    if (is_device(name)) return "is a device name on Windows (CON, PRN, AUX, NUL, COM1, LPT1, ...)";
    return std::nullopt;
}

// Meant for comparing, not for display: "Jli.DLL" becomes "JLI.DLL", and "é" (C3 A9) becomes "É"
// (C3 89).
std::string windows_name_key(std::string_view name) {
    std::string key;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // Latin-1 small letters U+00E0-U+00FE (but U+00F7) as UTF-8 C3 A0-BE.
        if (c == 0xc3 && i + 1 < name.size()) {
            // Capitals lie 0x20 below their small letters. B7 is left out because it would turn
            // into 97, the multiplication sign; BF (ÿ) because its capital is not in this block.
            const auto next = static_cast<unsigned char>(name[i + 1]);
            key += name[i];
            key += static_cast<char>(next >= 0xa0 && next <= 0xbe && next != 0xb7 ? next - 0x20
                                                                                   : next);
            // The second byte has been written already, so the loop must step over it.
            ++i;
            continue;
        }
        key += upper(name[i]);
    }
    return key;
}

}  // namespace packer
