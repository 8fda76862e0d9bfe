// What `wrap` is asked to do, gathered from the config file, --set, the
// named options and the raw entries, each value checked and encoded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "packer/le_bytes.h"
#include "packer/result.h"
#include "packer/version_window.h"

namespace packer {

// The command line of `wrap`, as given.
struct WrapRequest {
    std::optional<std::filesystem::path> config;
    std::optional<std::filesystem::path> jar;
    std::optional<std::filesystem::path> out;
    std::optional<std::filesystem::path> icon;
    std::optional<std::filesystem::path> splash;
    std::optional<std::filesystem::path> stub;
    std::vector<std::string> sets;         // KEY=VALUE, in order
    std::vector<std::string> entries;      // ID=TEXT
    std::vector<std::string> hex_entries;  // ID=HEX
};

struct PackPlan {
    std::map<std::uint16_t, Bytes> entries;  // RT_RCDATA id -> stored bytes
    std::filesystem::path jar;
    std::filesystem::path out;
    std::optional<std::filesystem::path> icon;
    std::optional<std::filesystem::path> splash;
    std::optional<std::filesystem::path> stub;
    std::optional<std::filesystem::path> config;
};

// The plan, every value checked on its own and the version window with it.
Result<PackPlan> make_pack_plan(const WrapRequest& request);

// The installed-runtime search the packed file will run.
RuntimeSearch planned_search(const PackPlan& plan);

// A splash needs its time-out; checked once the image itself has been read.
Status check_planned_splash(const PackPlan& plan);

}  // namespace packer
