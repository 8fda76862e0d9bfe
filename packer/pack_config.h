// What `wrap` is asked to do, gathered from the config file, --set, the
// named options and the raw entries, each value checked and encoded.
#pragma once

#include <toml++/toml.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "packer/input_files.h"
#include "packer/le_bytes.h"
#include "packer/result.h"
#include "packer/version_window.h"

namespace packer {

// The command line of `wrap`, as given.
struct WrapRequest {
    std::optional<std::filesystem::path> config;
    // By the input file's key (see input_files.h), from the named options.
    std::map<std::string_view, std::filesystem::path> files;
    std::vector<std::string> sets;         // KEY=VALUE, in order
    std::vector<std::string> entries;      // ID=TEXT
    std::vector<std::string> hex_entries;  // ID=HEX
};

struct PackPlan {
    EntryMap entries;  // RT_RCDATA id -> stored bytes
    // Every file named, by its key: always the jar and the output.
    std::map<std::string_view, std::filesystem::path> files;
    std::optional<std::filesystem::path> config;
};

// The plan, every value checked on its own and the version window with it.
Result<PackPlan> make_pack_plan(const WrapRequest& request);

// A TOML file of at most 1 MiB, parsed; a syntax error names its line and column.
Result<toml::table> read_toml_file(const std::filesystem::path& path);

// The installed-runtime search the packed file will run.
RuntimeSearch planned_search(const PackPlan& plan);

// What each input file needs of the final entries (a splash its time-out);
// checked once the files themselves have been read.
Status check_planned_files(const PackPlan& plan);

}  // namespace packer
