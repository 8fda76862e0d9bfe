// Reading one table of the `[msi]` settings: texts as the package stores
// them, each message naming the file and the key ("app.toml: msi.name: ...").
#pragma once

#include <toml++/toml.h>

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "packer/base/result.h"

namespace packer {

class TableReader {
   public:
    TableReader(const toml::table& table, std::string file, std::string prefix = "msi.")
        : table_(table), file_(std::move(file)), prefix_(std::move(prefix)) {}

    Error fail(std::string_view key, const std::string& problem) const;

    // A text of at most `limit` characters that Windows-1252 holds, without
    // a control character or a '$' (see wixl_text_problem); nothing when
    // the key is absent.
    Result<std::optional<std::string>> text(std::string_view key, std::size_t limit) const;
    Result<std::string> required_text(std::string_view key, std::size_t limit) const;
    Result<std::optional<std::filesystem::path>> path(std::string_view key,
                                                      const std::filesystem::path& config) const;
    // Refuses a key that is not one of `known`.
    Status only_keys(std::initializer_list<std::string_view> known) const;
    // The table's list of tables under `key` (empty when absent), each
    // entry's reader prefixed "<key>[i].".
    Result<std::vector<TableReader>> list(std::string_view key, std::string_view shape) const;
    // The table under `key`, or nothing when absent.
    Result<std::optional<TableReader>> table(std::string_view key) const;

    const std::string& file() const { return file_; }

   private:
    const toml::table& table_;
    std::string file_;
    std::string prefix_;
};

}  // namespace packer
