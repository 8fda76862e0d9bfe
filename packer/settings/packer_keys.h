// The keys that set no configuration entry but what the packer makes
// itself: the manifest's DPI awareness, the version information and the
// choice of the built-in launcher.
// One row each; the config reader, --help, the README and `wrap` loop over
// this table as they do over config/entries.def.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "packer/base/result.h"
#include "packer/resources/version_resource.h"
#include "packer/settings/config_values.h"

namespace packer {

enum class PackerKeyKind { kFlag, kText, kVersion };

struct PackerKey {
    std::string_view key;
    PackerKeyKind kind;
    std::uint32_t max_units;  // a text's UTF-16 units at most
    // The version information string the key sets; empty for none.
    std::string_view version_string;
    std::string_view help;
};

// Checked values by key: a flag as "true" or "false", a text as given.
using PackerSettings = std::map<std::string, std::string, std::less<>>;

std::span<const PackerKey> packer_keys();
const PackerKey* packer_key(std::string_view key);

// The value as `settings` keeps it; messages start with the key.
Result<std::string> check_packer_setting(const PackerKey& key, const ConfigValue& value);
bool setting_is_on(const PackerSettings& settings, std::string_view key);

// One line per key for --help.
std::string packer_keys_help();

// The version information the settings ask for, or nothing when neither
// `version` nor `product_name` is set. `output` names the file written.
std::optional<VersionInfo> planned_version_info(const PackerSettings& settings,
                                                const std::filesystem::path& output);
// Settings that are given but write nothing.
std::vector<std::string> packer_settings_warnings(const PackerSettings& settings);

constexpr std::string_view kDpiAwareKey = "dpi_aware";
// Chooses the built-in console launcher; --console sets it too, over the
// file and --set.
constexpr std::string_view kConsoleKey = "console";

}  // namespace packer
