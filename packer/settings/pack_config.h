// What `wrap` is asked to do, gathered from the config file, --set, the
// named options and the raw entries, each value checked and encoded.
#pragma once

#include <toml++/toml.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "packer/base/le_bytes.h"
#include "packer/base/result.h"
#include "packer/settings/input_files.h"
#include "packer/settings/version_window.h"

namespace packer {

// The table of the configuration file that `corvanel msi` reads and `wrap`
// leaves alone.
constexpr std::string_view kMsiTable = "msi";

// The command line of `wrap`, as given.
struct WrapRequest {
    std::optional<std::filesystem::path> config;
    bool console = false;  // --console
    // By the input file's key (see input_files.h), from the named options.
    std::map<std::string_view, std::filesystem::path> files;
    std::vector<std::string> sets;         // KEY=VALUE, in order
    std::vector<std::string> entries;      // ID=TEXT
    std::vector<std::string> hex_entries;  // ID=HEX
};

struct PackPlan {
    EntryMap entries;      // RT_RCDATA id -> stored bytes
    bool console = false;  // the built-in console launcher, not the GUI one
    // Every file named, by its key: always the jar and the output.
    std::map<std::string_view, std::filesystem::path> files;
    // The files turned off (`false`), by their key.
    std::set<std::string_view> files_off;
    PackerSettings settings;
    // The code page of the launcher's texts, as the manifest declares it.
    std::uint32_t text_code_page = 1252;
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
