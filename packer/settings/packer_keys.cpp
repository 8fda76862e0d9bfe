#include "packer/settings/packer_keys.h"

#include <algorithm>
#include <cctype>

#include "packer/base/windows1252.h"

namespace packer {
namespace {

// A string's length is a 16-bit count of bytes: these leave the whole
// resource well inside it.
constexpr std::uint32_t kVersionStringUnits = 1023;

constexpr PackerKey kKeys[] = {
    {kDpiAwareKey, PackerKeyKind::kFlag, 0, "",
     "per-monitor DPI awareness in the built-in manifest (system-aware where unknown)"},
    {"version", PackerKeyKind::kVersion, 0, "",
     "1 to 4 numbers (1.2.3.4), the file and product version"},
    {"product_name", PackerKeyKind::kText, kVersionStringUnits, "ProductName",
     "the product's name in the version information"},
    {"company", PackerKeyKind::kText, kVersionStringUnits, "CompanyName",
     "the company in the version information"},
    {"copyright", PackerKeyKind::kText, kVersionStringUnits, "LegalCopyright",
     "the copyright notice in the version information"},
    {"description", PackerKeyKind::kText, kVersionStringUnits, "FileDescription",
     "the file's description, shown in the task manager"},
    {"original_filename", PackerKeyKind::kText, kVersionStringUnits, "OriginalFilename",
     "the file's original name (default: the output's name)"},
    {"internal_name", PackerKeyKind::kText, kVersionStringUnits, "InternalName",
     "the file's internal name in the version information"},
    {kConsoleKey, PackerKeyKind::kFlag, 0, "",
     "the console launcher: java.exe in the caller's console, always waits, exit status passed on"},
};

// The strings of the version information in the order they are written.
constexpr std::string_view kStringOrder[] = {"CompanyName",  "FileDescription", "FileVersion",
                                             "InternalName", "LegalCopyright",  "OriginalFilename",
                                             "ProductName",  "ProductVersion"};

std::optional<std::string> setting(const PackerSettings& settings, std::string_view key) {
    const auto found = settings.find(key);
    if (found == settings.end()) return std::nullopt;
    return found->second;
}

}  // namespace

std::span<const PackerKey> packer_keys() { return kKeys; }

const PackerKey* packer_key(std::string_view key) {
    for (const PackerKey& row : kKeys)
        if (row.key == key) return &row;
    return nullptr;
}

Result<std::string> check_packer_setting(const PackerKey& key, const ConfigValue& value) {
    const std::string name(key.key);
    const std::string* text = std::get_if<std::string>(&value);
    switch (key.kind) {
        case PackerKeyKind::kFlag: {
            if (const bool* flag = std::get_if<bool>(&value))
                return std::string(*flag ? "true" : "false");
            // A text in any letter case, as the launcher's own flags are read.
            if (text) {
                std::string word = *text;
                for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (word == "true" || word == "false") return word;
            }
            return error(name + ": must be true or false");
        }
        case PackerKeyKind::kVersion: {
            std::string given;
            if (text) given = *text;
            if (const std::int64_t* number = std::get_if<std::int64_t>(&value))
                given = std::to_string(*number);
            if (!text && !std::holds_alternative<std::int64_t>(value))
                return error(name + ": must be a text in quotes, such as \"1.2.3\"");
            Result<VersionNumbers> numbers = parse_version(given, name);
            if (!numbers) return numbers.failure();
            return given;
        }
        case PackerKeyKind::kText: {
            if (!text) return error(name + ": must be a text in quotes");
            if (text->find('\0') != std::string::npos)
                return error(name + ": holds a nul character");
            if (const std::optional<std::size_t> bad = utf8_error(*text))
                return error(name + ": is not valid utf-8 (at byte " + std::to_string(*bad) + ")");
            const std::size_t units = utf8_to_utf16(*text).size();
            if (units > key.max_units)
                return error(name + ": is " + std::to_string(units) +
                             " UTF-16 units long; at most " + std::to_string(key.max_units) +
                             " fit");
            return *text;
        }
    }
    return error(name + ": unknown kind of value");
}

bool setting_is_on(const PackerSettings& settings, std::string_view key) {
    return setting(settings, key) == "true";
}

std::string packer_keys_help() {
    std::string out;
    for (const PackerKey& row : kKeys) {
        std::string line = "  " + std::string(row.key);
        line.resize(std::max<std::size_t>(line.size() + 1, 24), ' ');
        out += line + std::string(row.help) + "\n";
    }
    return out;
}

std::optional<VersionInfo> planned_version_info(const PackerSettings& settings,
                                                const std::filesystem::path& output) {
    const std::optional<std::string> version = setting(settings, "version");
    if (!version && !setting(settings, "product_name")) return std::nullopt;
    std::map<std::string_view, std::string> strings;
    for (const PackerKey& row : kKeys)
        if (!row.version_string.empty())
            if (std::optional<std::string> value = setting(settings, row.key))
                strings[row.version_string] = *value;
    if (!strings.count("OriginalFilename")) {
        const std::u8string name = output.filename().u8string();  // the same on every host
        strings["OriginalFilename"] = std::string(name.begin(), name.end());
    }
    VersionInfo info;
    if (version) {
        const Result<VersionNumbers> numbers = parse_version(*version, "version");
        if (numbers) info.file_version = info.product_version = *numbers;
        strings["FileVersion"] = strings["ProductVersion"] = *version;
    }
    for (const std::string_view name : kStringOrder)
        if (strings.count(name)) info.strings.emplace_back(std::string(name), strings[name]);
    return info;
}

std::vector<std::string> packer_settings_warnings(const PackerSettings& settings) {
    if (setting(settings, "version") || setting(settings, "product_name")) return {};
    std::vector<std::string> warnings;
    for (const PackerKey& row : kKeys)
        if (!row.version_string.empty() && setting(settings, row.key))
            warnings.push_back(std::string(row.key) +
                               ": no version information is written without version or "
                               "product_name, so this is left out");
    return warnings;
}

}  // namespace packer
