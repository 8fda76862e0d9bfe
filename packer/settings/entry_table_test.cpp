// The lists that repeat config/entries.def and the packer's own keys
// (packer/settings/packer_keys.cpp) outside the code: the README's tables of keys,
// its example configuration and the TOML fuzzer's dictionary. Each is
// compared with the tables, so a key added to one shows up in all of them
// or fails here.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "packer/settings/config_values.h"
#include "packer/settings/input_files.h"
#include "packer/settings/pack_config.h"
#include "packer/settings/packer_keys.h"

namespace packer {
namespace {

// The keys that name files, as the input file table lists them.
std::set<std::string> path_keys() {
    std::set<std::string> keys;
    for (const InputFileKind& input : input_files())
        if (input.in_config) keys.insert(std::string(input.key));
    return keys;
}

std::string read_source(const std::string& name) {
    std::ifstream in(std::string(CORVANEL_SOURCE_DIR) + "/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<std::string> table_keys() {
    std::set<std::string> keys;
    for (const EntryInfo& entry : known_entries())
        if (!entry.key.empty()) keys.insert(std::string(entry.key));
    for (const PackerKey& key : packer_keys()) keys.insert(std::string(key.key));
    return keys;
}

std::string kind_name(ValueKind kind) {
    switch (kind) {
        case ValueKind::kText:
            return "text";
        case ValueKind::kFlag:
            return "flag";
        case ValueKind::kNumber:
            return "number";
    }
    return "?";
}

// The README's table, as the entry table gives it.
std::string expected_readme_table() {
    std::string table = "| Key | Kind | At most | What it sets |\n|---|---|---|---|\n";
    for (const EntryInfo& entry : known_entries()) {
        if (entry.key.empty()) continue;
        const std::string most = entry.kind == ValueKind::kFlag ? "true or false"
                                 : entry.max_units != 0
                                     ? std::to_string(entry.max_units) + " UTF-16 units"
                                     : std::to_string(entry.max_chars) + " bytes";
        table += "| `" + std::string(entry.key) + "` | " + kind_name(entry.kind) + " | " + most +
                 " | " + std::string(entry.help) + " |\n";
    }
    return table;
}

std::string packer_kind_name(PackerKeyKind kind) {
    switch (kind) {
        case PackerKeyKind::kFlag:
            return "flag";
        case PackerKeyKind::kText:
            return "text";
        case PackerKeyKind::kVersion:
            return "version";
    }
    return "?";
}

// The README's table of the packer's own keys.
std::string expected_packer_keys_table() {
    std::string table = "| Key | Kind | At most | What it sets |\n|---|---|---|---|\n";
    for (const PackerKey& key : packer_keys()) {
        const std::string most = key.kind == PackerKeyKind::kFlag ? "true or false"
                                 : key.kind == PackerKeyKind::kVersion
                                     ? "4 numbers to 65535"
                                     : std::to_string(key.max_units) + " UTF-16 units";
        table += "| `" + std::string(key.key) + "` | " + packer_kind_name(key.kind) + " | " + most +
                 " | " + std::string(key.help) + " |\n";
    }
    return table;
}

std::string between(const std::string& text, const std::string& start, const std::string& end) {
    const std::size_t from = text.find(start);
    if (from == std::string::npos) return "(no " + start + ")";
    const std::size_t to = text.find(end, from + start.size());
    if (to == std::string::npos) return "(no " + end + ")";
    return text.substr(from + start.size(), to - from - start.size());
}

TEST(EntryTable, ReadmeListsEveryKeyAsTheTableHasIt) {
    const std::string readme = read_source("README.md");
    EXPECT_EQ(between(readme, "<!-- keys from config/entries.def -->\n", "<!-- end of keys -->"),
              expected_readme_table())
        << "paste the expected table into README.md";
    EXPECT_EQ(
        between(readme, "<!-- keys from packer/settings/packer_keys.cpp -->\n", "<!-- end of keys -->"),
        expected_packer_keys_table())
        << "paste the expected table into README.md";
}

TEST(EntryTable, ReadmeExampleSetsEveryKeyAndNoOther) {
    const std::string example =
        between(read_source("README.md"), "<!-- every key -->\n```toml\n", "```");
    std::set<std::string> keys;
    // A key that cannot stand with another one may be shown commented out.
    const std::regex key_line(R"((^|\n)(# )?([a-z_0-9]+) = )");
    for (auto it = std::sregex_iterator(example.begin(), example.end(), key_line);
         it != std::sregex_iterator(); ++it)
        keys.insert((*it)[3]);
    std::set<std::string> expected = table_keys();
    for (const std::string& key : path_keys()) expected.insert(key);
    EXPECT_EQ(keys, expected);
}

TEST(EntryTable, FuzzDictionaryHoldsEveryKey) {
    std::istringstream dictionary(read_source("fuzz/toml_config_fuzzer.dict"));
    std::set<std::string> words;
    const std::regex word_line(R"re("([a-z_0-9]+)")re");
    std::smatch match;
    for (std::string line; std::getline(dictionary, line);)
        if (std::regex_match(line, match, word_line)) words.insert(match[1]);
    std::set<std::string> expected = table_keys();
    for (const std::string& key : path_keys()) expected.insert(key);
    expected.insert({"true", "false"});
    EXPECT_EQ(words, expected);
}

// --help names every key with its help line.
TEST(EntryTable, HelpListsEveryKeyWithItsLine) {
    const std::string help = keys_help("jar, out", packer_keys_help());
    const auto expect_line = [&](std::string_view key, std::string_view text) {
        const std::regex line(
            "\n  " + std::string(key) + " +" +
            std::regex_replace(std::string(text), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
            "\n");
        EXPECT_TRUE(std::regex_search(help, line)) << key << " in\n" << help;
    };
    for (const EntryInfo& entry : known_entries())
        if (!entry.key.empty()) expect_line(entry.key, entry.help);
    for (const PackerKey& key : packer_keys()) expect_line(key.key, key.help);
}

}  // namespace
}  // namespace packer
