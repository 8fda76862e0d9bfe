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

#include "packer/le_bytes.h"
#include "packer/result.h"

namespace packer {

enum class ValueKind { kText, kFlag, kTimeout, kUrl };

struct EntryInfo {
    std::uint16_t id;
    std::string_view name;  // CFG_...
    ValueKind kind;
    std::uint32_t max_chars;  // the value without its NUL
    std::string_view key;     // the config key, empty when no key sets it
};

constexpr std::uint16_t kRuntimeDirEntry = 101;
constexpr std::uint16_t kMinVersionEntry = 102;
constexpr std::uint16_t kMaxVersionEntry = 103;
constexpr std::uint16_t kSplashEntry = 104;
constexpr std::uint16_t kSplashTimeoutEntry = 107;
constexpr std::uint16_t kSplashBitmapId = 106;
constexpr std::uint32_t kTimeoutMin = 1;
constexpr std::uint32_t kTimeoutMax = 900;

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
// The number the launcher reads from a stored time-out text.
std::int64_t timeout_number(std::string_view stored);
// Why an address is not one the download page may use, or nothing.
std::optional<std::string> url_problem(std::string_view url);

// The rules a stored entry breaks, one sentence each, for any id.
std::vector<std::string> entry_warnings(std::uint16_t id, ByteView stored);

}  // namespace packer
