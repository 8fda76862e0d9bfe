// The files `wrap` is given, one row each: the key that names the file in
// the config file and --set, the option and its help, and what the file
// becomes. `wrap`'s options, the config reader, the plan and the resources
// loop over this table; a new input file is one row and its reader.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string_view>

#include "packer/base/le_bytes.h"
#include "packer/base/result.h"
#include "packer/resources/resource_tree.h"
#include "packer/settings/packer_keys.h"

namespace packer {

// Stored bytes by RT_RCDATA id.
using EntryMap = std::map<std::uint16_t, Bytes>;

struct InputFileKind {
    std::string_view key = {};     // names the file in the plan, the config and --set
    std::string_view option = {};  // the option of `wrap` that names it
    std::string_view help = {};
    bool in_config = true;  // the config file and --set may name it too
    // For a file `wrap` cannot do without, the word in "no jar given";
    // empty for a file that may be left out.
    std::string_view required_as = {};
    // `false` in the config file or --set leaves the file out together with
    // what stands in for it when it is not named.
    bool may_be_off = false;
    // Adds the resources the file becomes; nullptr for the files `wrap`
    // handles itself (the jar it appends, the output, the stub).
    Status (*add_resources)(const std::filesystem::path& file, ResourceTree& tree) = nullptr;
    // Adds what is written when the file is not named (nor off); nullptr: nothing.
    Status (*add_default)(const PackerSettings& settings, ResourceTree& tree) = nullptr;
    // The code page the launcher reads its texts in with this file, or with
    // its default (`file` null); nullptr: the file has no say. Off, the
    // launcher keeps Windows-1252.
    Result<std::uint32_t> (*text_code_page)(const std::filesystem::path* file) = nullptr;
    // What the file, its default (`file` null) or its absence (`off`) needs
    // of the packer's settings; nullptr: nothing.
    Status (*check_settings)(const std::filesystem::path* file, bool off,
                             const PackerSettings& settings) = nullptr;
    // Sets the entries the file turns on, before raw entries may replace
    // them; nullptr: none.
    void (*imply_entries)(EntryMap& entries) = nullptr;
    // What the file needs of the final entries; nullptr: nothing.
    Status (*check_entries)(const std::filesystem::path& file, const EntryMap& entries) = nullptr;
};

// In the order `wrap --help` lists the options.
std::span<const InputFileKind> input_files();
// A file the config file and --set may name, or nullptr.
const InputFileKind* config_input_file(std::string_view key);

constexpr std::string_view kJarFile = "jar";
constexpr std::string_view kOutputFile = "out";
constexpr std::string_view kStubFile = "stub";

}  // namespace packer
