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
#include "packer/base/le_bytes.h"
#include "packer/base/result.h"

namespace packer {

// The kinds of config/entries.def.
enum class ValueKind { kText, kFlag, kNumber };

// One row of config/entries.def.
struct EntryInfo {
    std::uint16_t id;
    std::string_view name;  // CFG_...
    ValueKind kind;
    std::uint32_t max_chars;  // the value without its NUL: the launcher's capacity - 1
    // For a path or a part of the command line, the UTF-16 units Windows
    // lets it take (the launcher checks the same); 0 for other entries.
    std::uint32_t max_units;
    std::string_view key;     // the config key, empty when no key sets it
    std::string_view help;    // one line for --help and the README
};

constexpr std::uint16_t kRuntimeDirEntry = CFG_RUNTIME_DIR;
constexpr std::uint16_t kMinVersionEntry = CFG_MIN_VERSION;
constexpr std::uint16_t kMaxVersionEntry = CFG_MAX_VERSION;
constexpr std::uint16_t kSplashEntry = CFG_SPLASH;
constexpr std::uint16_t kSplashTimeoutEntry = CFG_SPLASH_TIMEOUT;
constexpr std::uint16_t kSplashBitmapId = SPLASH_BITMAP;
constexpr std::uint16_t kSplashHandOverEntry = CFG_SPLASH_HAND_OVER;
constexpr std::uint16_t kRuntimeSearchEntry = CFG_RUNTIME_SEARCH;
constexpr std::uint16_t kExpandVariablesEntry = CFG_EXPAND_VARIABLES;
constexpr std::uint16_t kWaitForChildEntry = CFG_WAIT_FOR_CHILD;
constexpr std::uint16_t kRuntimeOptionsEntry = CFG_RUNTIME_OPTIONS;
constexpr std::uint16_t kAppArgumentsEntry = CFG_APP_ARGUMENTS;
constexpr std::uint16_t kRestartExitCodeEntry = CFG_RESTART_EXIT_CODE;
constexpr std::uint16_t kServiceEntry = CFG_SERVICE;
constexpr std::uint16_t kServiceNameEntry = CFG_SERVICE_NAME;
// What a launcher file without runtime_search gets: every source.
constexpr std::string_view kDefaultRuntimeSearch = "java_home,registry,path";

std::span<const EntryInfo> known_entries();
const EntryInfo* entry_by_id(std::uint16_t id);
const EntryInfo* entry_by_key(std::string_view key);

// A value as the config file or --set gives it.
using ConfigValue = std::variant<std::string, bool, std::int64_t>;

// The stored bytes (value, then one NUL), or nothing for a flag that is off.
// Texts are stored in `code_page` (1252 or 65001), their limits counted in
// the bytes stored. Messages start with the key.
Result<std::optional<Bytes>> encode_entry(const EntryInfo& entry, const ConfigValue& value,
                                          std::uint32_t code_page);

// What the launcher reads from a stored flag: on for "true" in any case.
bool flag_is_on(std::string_view stored);
// The number the launcher reads from a stored time-out text (its own parser).
std::int64_t timeout_number(std::string_view stored);
// The list of keys for --help: one line per key with its help, the lines
// of `more_keys`, then the keys that name files (`path_keys`, as the input
// file table lists them).
std::string keys_help(std::string_view path_keys, std::string_view more_keys = {});
// One line of that list.
std::string key_help_line(std::string_view key, std::string_view help);
// Why an address is not one the download page may use, or nothing.
std::optional<std::string> url_problem(std::string_view url);

// Why a text is not a name the launcher registers a service under, or nothing.
std::optional<std::string> service_name_problem(std::string_view name);

// Why a runtime_search list is not one the launcher reads whole, or nothing.
std::optional<std::string> search_problem(std::string_view list);

// Why min_version and max_version (either empty for none) do not make a
// window the launcher's search can use, or nothing. `listed` is the search
// that entry 114 names, whose bounds are versions read as numbers (the
// launcher's own rules, config/version_number.h).
std::optional<std::string> version_window_problem(bool listed, std::string_view min,
                                                  std::string_view max);

// Why runtime_options and app_arguments (stored texts, either empty for
// none) cannot fit the runtime's command line together with what the
// launcher always adds to them, or nothing. With `expanded` (the file's
// expand_variables) every variable counts as the shortest it can become.
std::optional<std::string> command_line_problem(std::string_view options,
                                                std::string_view arguments,
                                                std::uint32_t code_page, bool expanded);

// The Java version whose runtimes read a class file of this major version
// ("1.8" for 52, "11" for 55), or empty below 45.
std::string java_version_of_class(std::uint16_t major);

// The rules a stored entry breaks, one sentence each, for any id, in a file
// whose texts are in `code_page`.
std::vector<std::string> entry_warnings(std::uint16_t id, ByteView stored, std::uint32_t code_page);

}  // namespace packer
