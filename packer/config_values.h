// The configuration entries the packer knows by name: their ids, kinds and
// capacities, how a value becomes the stored bytes, and the rules a stored
// entry is held to when a launcher file is shown or checked.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/capacities.h"
#include "config/config_ids.h"
#include "packer/le_bytes.h"
#include "packer/result.h"

namespace packer {

// The kinds of config/entries.def.
enum class ValueKind { kText, kFlag, kNumber };

// One row of config/entries.def.
struct EntryInfo {
    std::uint16_t id;
    std::string_view name;  // CFG_...
    ValueKind kind;
    std::uint32_t max_chars;  // the value without its NUL: the launcher's capacity - 1
    std::string_view key;     // the config key, empty when no key sets it
    std::string_view help;    // one line for --help and the README
};

constexpr std::uint16_t kRuntimeDirEntry = CFG_RUNTIME_DIR;
constexpr std::uint16_t kMinVersionEntry = CFG_MIN_VERSION;
constexpr std::uint16_t kMaxVersionEntry = CFG_MAX_VERSION;
constexpr std::uint16_t kSplashEntry = CFG_SPLASH;
constexpr std::uint16_t kSplashTimeoutEntry = CFG_SPLASH_TIMEOUT;
constexpr std::uint16_t kSplashBitmapId = SPLASH_BITMAP;

std::span<const EntryInfo> known_entries();
const EntryInfo* entry_by_id(std::uint16_t id);
const EntryInfo* entry_by_key(std::string_view key);

// A value as the config file or --set gives it.
using ConfigValue = std::variant<std::string, bool, std::int64_t>;

// The stored bytes (value, then one NUL), or nothing for a flag that is off.
// Messages start with the key.
Result<std::optional<Bytes>> encode_entry(const EntryInfo& entry, const ConfigValue& value);

// What the launcher reads from a stored flag: on for "true" in any case.
bool flag_is_on(std::string_view stored);
// The number the launcher reads from a stored time-out text (its own parser).
std::int64_t timeout_number(std::string_view stored);
// The list of keys for --help: one line per key with its help, then the
// keys that name files (`path_keys`, as the input file table lists them).
std::string keys_help(std::string_view path_keys);
// Why an address is not one the download page may use, or nothing.
std::optional<std::string> url_problem(std::string_view url);

// The rules a stored entry breaks, one sentence each, for any id.
std::vector<std::string> entry_warnings(std::uint16_t id, ByteView stored);

}  // namespace packer
