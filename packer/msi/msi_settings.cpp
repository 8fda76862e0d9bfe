#include "packer/msi/msi_settings.h"

#include <toml++/toml.h>

#include <cctype>

#include "packer/base/file_io.h"
#include "packer/base/windows1252.h"
#include "packer/msi/windows_name.h"
#include "packer/settings/config_values.h"
#include "packer/settings/pack_config.h"

namespace packer {

std::optional<std::string> wixl_text_problem(std::string_view text) {
    if (text.find('$') == std::string_view::npos) return std::nullopt;
    return "holds a \"$\", which wixl's preprocessor drops or expands";
}

namespace {

constexpr std::size_t kMaxTextLength = 127;
// Reads the table's keys, each message naming the file and the key.
class TableReader {
   public:
    TableReader(const toml::table& table, std::string file, std::string prefix = "msi.")
        : table_(table), file_(std::move(file)), prefix_(std::move(prefix)) {}

    Error fail(std::string_view key, const std::string& problem) const {
        return error(file_ + ": " + prefix_ + std::string(key) + ": " + problem);
    }

    // A text of at most `limit` characters that Windows-1252 holds; nothing
    // when the key is absent.
    Result<std::optional<std::string>> text(std::string_view key, std::size_t limit) const {
        const toml::node* node = table_.get(key);
        if (!node) return std::optional<std::string>{};
        const std::optional<std::string> value = node->value<std::string>();
        if (!value || value->empty()) return fail(key, "must be a text in quotes");
        Result<std::string> stored = utf8_to_windows1252(*value, prefix_ + std::string(key));
        if (!stored) return error(file_ + ": " + stored.message());
        if (stored->size() > limit)
            return fail(key, "is longer than " + std::to_string(limit) + " characters");
        for (const char c : *stored)
            if (static_cast<unsigned char>(c) < 0x20) return fail(key, "holds a control character");
        if (std::optional<std::string> problem = wixl_text_problem(*value))
            return fail(key, *problem);
        return std::optional<std::string>{*value};
    }

    Result<std::string> required_text(std::string_view key, std::size_t limit) const {
        Result<std::optional<std::string>> value = text(key, limit);
        if (!value) return value.failure();
        if (!*value) return fail(key, "is required");
        return **value;
    }

    Result<std::optional<std::filesystem::path>> path(std::string_view key,
                                                      const std::filesystem::path& config) const {
        Result<std::optional<std::string>> value = text(key, 4096);
        if (!value) return value.failure();
        if (!*value) return std::optional<std::filesystem::path>{};
        std::filesystem::path file = **value;
        if (file.is_relative()) file = config.parent_path() / file;
        return std::optional<std::filesystem::path>{file};
    }

   private:
    const toml::table& table_;
    std::string file_;
    std::string prefix_;
};

Status check_keys(const toml::table& table, const std::string& file) {
    static constexpr std::string_view kKeys[] = {
        "name",           "manufacturer", "version",      "upgrade_code", "exe",    "runtime_dir",
        "install_folder", "shortcut",     "associations", "help_url",     "service"};
    for (const auto& [key, node] : table) {
        bool known = false;
        for (const std::string_view name : kKeys) known = known || key.str() == name;
        if (!known) return error(file + ": msi: unknown key \"" + std::string(key.str()) + "\"");
    }
    return {};
}

Result<std::vector<FileAssociation>> read_associations(const toml::table& msi,
                                                       const std::string& file) {
    std::vector<FileAssociation> associations;
    const toml::node* node = msi.get("associations");
    if (!node) return associations;
    const toml::array* list = node->as_array();
    if (!list)
        return error(file +
                     ": msi.associations: must be a list of tables ({ extension = ..., "
                     "description = ... })");
    for (std::size_t i = 0; i < list->size(); ++i) {
        const std::string where = "associations[" + std::to_string(i) + "]";
        const toml::table* entry = (*list)[i].as_table();
        if (!entry) return error(file + ": msi." + where + ": must be a table");
        for (const auto& [key, value] : *entry)
            if (key.str() != "extension" && key.str() != "description" &&
                key.str() != "content_type")
                return error(file + ": msi." + where + ": unknown key \"" + std::string(key.str()) +
                             "\"");
        TableReader reader(*entry, file, "msi." + where + ".");
        FileAssociation association;
        Result<std::string> extension = reader.required_text("extension", 32);
        if (!extension) return extension.failure();
        association.extension = *extension;
        if (association.extension.front() == '.') association.extension.erase(0, 1);
        for (const char c : association.extension)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
                association.extension.clear();
        if (association.extension.empty())
            return reader.fail("extension",
                               "must be letters, digits, '-' or '_' after an optional dot");
        for (const FileAssociation& earlier : associations)
            if (earlier.extension == association.extension)
                return reader.fail("extension", "." + association.extension + " is given twice");
        Result<std::string> description = reader.required_text("description", kMaxTextLength);
        if (!description) return description.failure();
        association.description = *description;
        Result<std::optional<std::string>> type = reader.text("content_type", kMaxTextLength);
        if (!type) return type.failure();
        association.content_type = type->value_or("");
        associations.push_back(std::move(association));
    }
    return associations;
}

Result<MsiSettings> read_settings(const toml::table& msi, const std::filesystem::path& config) {
    const std::string file = display_name(config);
    if (Status known = check_keys(msi, file); !known) return known.failure();
    TableReader reader(msi, file);
    MsiSettings settings;
    for (const auto& [key, target] :
         {std::pair{"name", &settings.name}, std::pair{"manufacturer", &settings.manufacturer},
          std::pair{"version", &settings.version}}) {
        Result<std::string> value = reader.required_text(key, kMaxTextLength);
        if (!value) return value.failure();
        *target = *value;
    }
    if (std::optional<std::string> problem = msi_version_problem(settings.version))
        return reader.fail("version", *problem);
    Result<std::string> upgrade_code = reader.required_text("upgrade_code", 38);
    if (!upgrade_code) return upgrade_code.failure();
    const std::optional<Guid> guid = parse_guid(*upgrade_code);
    if (!guid)
        return reader.fail("upgrade_code",
                           "must be a GUID (XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX, hex digits)");
    settings.upgrade_code = *guid;

    Result<std::optional<std::filesystem::path>> exe = reader.path("exe", config);
    if (!exe) return exe.failure();
    settings.exe = *exe;
    Result<std::optional<std::filesystem::path>> runtime = reader.path("runtime_dir", config);
    if (!runtime) return runtime.failure();
    settings.runtime_dir = *runtime;

    Result<std::optional<std::string>> folder = reader.text("install_folder", kMaxTextLength);
    if (!folder) return folder.failure();
    settings.install_folder = folder->value_or(settings.name);
    if (std::optional<std::string> problem = windows_name_problem(settings.install_folder))
        return reader.fail(folder->has_value() ? "install_folder" : "name",
                           "must be a folder name, but " + *problem);
    if (const toml::node* service = msi.get("service")) {
        if (!service->is_boolean()) return reader.fail("service", "must be true or false");
        settings.service = service->value_or(false);
    }
    // A service's launcher started from the Start menu would run a second
    // copy of the program beside the service: it has a shortcut only when
    // asked for one.
    settings.shortcut = !settings.service;
    if (const toml::node* shortcut = msi.get("shortcut")) {
        if (!shortcut->is_boolean()) return reader.fail("shortcut", "must be true or false");
        settings.shortcut = shortcut->value_or(true);
    }
    if (settings.shortcut)
        if (std::optional<std::string> problem = windows_name_problem(settings.name))
            return reader.fail("name",
                               "names the shortcut, so must be a file name, but " + *problem);

    Result<std::vector<FileAssociation>> associations = read_associations(msi, file);
    if (!associations) return associations.failure();
    settings.associations = std::move(*associations);

    Result<std::optional<std::string>> help = reader.text("help_url", 1023);
    if (!help) return help.failure();
    if (*help) {
        if (std::optional<std::string> problem = url_problem(**help))
            return reader.fail("help_url", *problem);
        settings.help_url = **help;
    }
    return settings;
}

}  // namespace

std::optional<std::string> msi_version_problem(std::string_view version) {
    static constexpr unsigned kLimits[] = {255, 255, 65535};
    const std::string rule = "must be major.minor or major.minor.build, at most 255.255.65535";
    std::size_t field = 0;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = std::min(version.find('.', at), version.size());
        const std::string_view digits = version.substr(at, end - at);
        if (field == 3 || digits.empty() || digits.size() > 5) return rule;
        unsigned value = 0;
        for (const char c : digits) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return rule;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (value > kLimits[field])
            return "field " + std::to_string(field + 1) + " is " + std::to_string(value) +
                   ", over " + std::to_string(kLimits[field]) + " (" + rule.substr(5) + ")";
        ++field;
        if (end == version.size()) break;
        at = end + 1;
    }
    if (field < 2) return rule;
    return std::nullopt;
}

Result<MsiConfig> read_msi_config(const std::filesystem::path& config) {
    Result<toml::table> table = read_toml_file(config);
    if (!table) return table.failure();
    const toml::table* msi = table->get_as<toml::table>(kMsiTable);
    if (!msi) return error(display_name(config) + ": no [msi] table");
    Result<MsiSettings> settings = read_settings(*msi, config);
    if (!settings) return settings.failure();
    return MsiConfig{std::move(*settings), table->contains("jar")};
}

}  // namespace packer
