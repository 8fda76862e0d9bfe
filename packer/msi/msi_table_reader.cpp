/*
 * Turns the entries of a parsed TOML table into checked values, and a refusal into an error naming
 * the file and the full key. The text check is the base: the required text and the path readers
 * call it and add only what absence means or how a path resolves. An absent key is a success
 * holding nothing, except where a text is required, so callers test the result first and the
 * optional second. Nested readers carry a longer prefix and refer to the parsed tables, which must
 * outlive them.
 */
#include "packer/msi/msi_table_reader.h"

#include "packer/base/windows1252.h"
#include "packer/msi/wixl_text.h"

namespace packer {

Error TableReader::fail(std::string_view key, const std::string& problem) const {
    return error(file_ + ": " + prefix_ + std::string(key) + ": " + problem);
}

Result<std::optional<std::string>> TableReader::text(std::string_view key,
                                                     std::size_t limit) const {
    const toml::node* node = table_.get(key);
    if (!node) return std::optional<std::string>{};
    const std::optional<std::string> value = node->value<std::string>();
    if (!value || value->empty()) return fail(key, "must be a text in quotes");
    // The converted text serves only the checks; the UTF-8 original is returned. Windows-1252
    // takes one byte a character, so the size counts characters: "é" is one here but two bytes in
    // UTF-8.
    Result<std::string> stored = utf8_to_windows1252(*value, prefix_ + std::string(key));
    if (!stored) return error(file_ + ": " + stored.message());
    if (stored->size() > limit)
        return fail(key, "is longer than " + std::to_string(limit) + " characters");
    // Without the cast a signed char makes bytes from 0x80 up negative, and accented letters would
    // be refused as control characters.
    for (const char c : *stored)
        if (static_cast<unsigned char>(c) < 0x20) return fail(key, "holds a control character");
    if (std::optional<std::string> problem = wixl_text_problem(*value)) return fail(key, *problem);
    return std::optional<std::string>{*value};
}

Result<std::string> TableReader::required_text(std::string_view key, std::size_t limit) const {
    Result<std::optional<std::string>> value = text(key, limit);
    if (!value) return value.failure();
    if (!*value) return fail(key, "is required");
    return **value;
}

Result<std::optional<std::filesystem::path>> TableReader::path(
    std::string_view key, const std::filesystem::path& config) const {
    Result<std::optional<std::string>> value = text(key, 4096);
    if (!value) return value.failure();
    if (!*value) return std::optional<std::filesystem::path>{};
    std::filesystem::path file = **value;
    // A relative path counts from the settings file's folder, not from the working directory.
    if (file.is_relative()) file = config.parent_path() / file;
    return std::optional<std::filesystem::path>{file};
}

Status TableReader::only_keys(std::initializer_list<std::string_view> known) const {
    for (const auto& [key, node] : table_) {
        bool found = false;
        for (const std::string_view name : known) found = found || key.str() == name;
        // The prefix loses its final dot here: "msi." gives "app.toml: msi: unknown key ...".
        if (!found)
            return error(file_ + ": " + prefix_.substr(0, prefix_.size() - 1) + ": unknown key \"" +
                         std::string(key.str()) + "\"");
    }
    return {};
}

Result<std::vector<TableReader>> TableReader::list(std::string_view key,
                                                   std::string_view shape) const {
    std::vector<TableReader> entries;
    const toml::node* node = table_.get(key);
    if (!node) return entries;
    const toml::array* list = node->as_array();
    if (!list) return fail(key, "must be a list of tables (" + std::string(shape) + ")");
    for (std::size_t i = 0; i < list->size(); ++i) {
        // Entries count from 0; with the dot added below, keys read like
        // msi.associations[0].extension.
        const std::string where = prefix_ + std::string(key) + "[" + std::to_string(i) + "]";
        const toml::table* entry = (*list)[i].as_table();
        if (!entry) return error(file_ + ": " + where + ": must be a table");
        entries.emplace_back(*entry, file_, where + ".");
    }
    return entries;
}

Result<std::optional<TableReader>> TableReader::table(std::string_view key) const {
    const toml::node* node = table_.get(key);
    if (!node) return std::optional<TableReader>{};
    const toml::table* inner = node->as_table();
    if (!inner) return fail(key, "must be a table ([" + prefix_ + std::string(key) + "])");
    return std::optional<TableReader>{TableReader(*inner, file_, prefix_ + std::string(key) + ".")};
}

}  // namespace packer
