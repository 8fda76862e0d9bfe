#include "packer/settings/config_values.h"

#include <algorithm>
#include <cctype>

#include "config/decimal_entry.h"
#include "config/restart_range.h"
#include "config/service_settings.h"
#include "config/instance_timeout.h"
#include "config/splash_timeout.h"
#include "config/version_number.h"
#include "packer/base/windows1252.h"
#include "packer/settings/instance_name.h"

namespace packer {
namespace {

// Windows counts a path and a command line in UTF-16 units: a runtime folder
// leaves room for "\bin\javaw.exe" in a path, the options and arguments
// are parts of the child's command line.
constexpr std::uint32_t unit_limit(std::uint16_t id) {
    if (id == CFG_RUNTIME_DIR) return kMaxRuntimeDirUnits;
    if (id == CFG_WORKING_DIR || id == CFG_OPTIONS_FOLDER) return kMaxPathUnits;
    if (id == CFG_APP_ARGUMENTS || id == CFG_RUNTIME_OPTIONS) return kMaxCommandLineUnits;
    return 0;
}

constexpr EntryInfo kEntries[] = {
#define CONFIG_ENTRY(id, name, kind, capacity, key, help) \
    {name, #name, ValueKind::k##kind, (capacity)-1, unit_limit(name), key, help},
#include "config/entries.def"
#undef CONFIG_ENTRY
};

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

Bytes stored(std::string_view value) {
    Bytes out(value.begin(), value.end());
    out.push_back(0);
    return out;
}

std::string quoted(std::string_view value, std::uint32_t code_page) {
    return "\"" + decode_from_code_page(value, code_page) + "\"";
}

// A value as the user gave it (UTF-8), in quotes.
std::string quoted(std::string_view value) { return "\"" + std::string(value) + "\""; }

// In UTF-8 a character may take several bytes: the limit counts bytes.
std::string length_problem(const EntryInfo& entry, std::size_t length, std::uint32_t code_page) {
    const std::string unit =
        code_page == kCodePageUtf8 ? " bytes long in UTF-8" : " characters long";
    return "is " + std::to_string(length) + unit + "; at most " +
           std::to_string(entry.max_chars) + " fit";
}

// The UTF-16 units of a stored text: a Windows-1252 byte is one, a UTF-8
// lead byte one and a four-byte sequence's two (a surrogate pair).
std::size_t utf16_units(std::string_view stored, std::uint32_t code_page) {
    if (code_page != kCodePageUtf8) return stored.size();
    std::size_t units = 0;
    for (unsigned char c : stored) units += ((c & 0xC0) != 0x80) + (c >= 0xF0);
    return units;
}

std::string units_problem(const EntryInfo& entry, std::size_t units) {
    std::string problem = "is " + std::to_string(units) + " UTF-16 units long; at most " +
                          std::to_string(entry.max_units) + " fit";
    if (entry.id == CFG_RUNTIME_DIR)
        problem += " (the launcher appends \\bin\\javaw.exe within a path's " +
                   std::to_string(kMaxPathUnits) + ")";
    else if (entry.id == CFG_WORKING_DIR || entry.id == CFG_OPTIONS_FOLDER)
        problem += " (a path's)";
    else
        problem += " (the runtime's whole command line takes " +
                   std::to_string(kMaxCommandLineUnits) + ")";
    return problem;
}

Result<std::optional<Bytes>> encode_flag(const EntryInfo& entry, const ConfigValue& value) {
    std::optional<bool> on;
    if (const bool* flag = std::get_if<bool>(&value)) on = *flag;
    if (const std::string* text = std::get_if<std::string>(&value)) {
        if (lower(*text) == "true") on = true;
        if (lower(*text) == "false") on = false;
    }
    if (!on) return error(std::string(entry.key) + ": must be true or false");
    if (!*on) return std::optional<Bytes>{};
    return std::optional<Bytes>{stored("true")};
}

// The range the launcher takes of each number entry (runtime_bits, whose
// two values are no range, is read apart), what a number of it counts, and
// what the launcher does with a number outside it.
struct NumberRange {
    std::uint16_t id;
    std::int64_t min;
    std::int64_t max;
    const char* unit;  // "seconds", "restarts"; null: plain numbers
    const char* why;   // after the range in wrap's message
    // What the launcher does with another number; null: it refuses it.
    const char* outside;
};

constexpr NumberRange kNumberRanges[] = {
    {CFG_SPLASH_TIMEOUT, kSplashTimeoutMin, kSplashTimeoutMax, "seconds", "", nullptr},
    {CFG_STOP_TIMEOUT, kStopTimeoutMin, kStopTimeoutMax, "seconds", "", nullptr},
    {CFG_RESTART_DELAY, kRestartDelayMin, kRestartDelayMax, "seconds", "", nullptr},
    {CFG_RESTARTS_PER_DAY, kRestartsPerDayMin, kRestartsPerDayMax, "restarts", "", nullptr},
    {CFG_RESTART_EXIT_CODE, kRestartExitCodeMin, kRestartExitCodeMax, nullptr,
     " (0 is success, 1 the runtime's own failure)", "restarts on no status"},
    {CFG_RESTART_LIMIT, kRestartLimitMin, kRestartLimitMax, nullptr, "",
     "takes the default, 5"},
    {CFG_SINGLE_INSTANCE_TIMEOUT, kInstanceTimeoutMin, kInstanceTimeoutMax, "seconds", "", nullptr},
};

const NumberRange& number_range(std::uint16_t id) {
    for (const NumberRange& range : kNumberRanges)
        if (range.id == id) return range;
    return kNumberRanges[0];
}

bool in_range(const NumberRange& range, std::int64_t number) {
    return number >= range.min && number <= range.max;
}

// A number is stored as its decimal digits. A text of digits alone is read
// with the launcher's own parser and held to the launcher's range.
Result<std::optional<Bytes>> encode_number(const EntryInfo& entry, const ConfigValue& value) {
    const NumberRange& range = number_range(entry.id);
    std::optional<std::int64_t> number;
    if (const std::int64_t* given = std::get_if<std::int64_t>(&value)) number = *given;
    if (const std::string* text = std::get_if<std::string>(&value)) {
        if (!text->empty() && text->size() <= entry.max_chars &&
            std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; }))
            number = parse_decimal_entry(text->c_str());
    }
    if (!number || !in_range(range, *number))
        return error(std::string(entry.key) + ": must be a whole number" +
                     (range.unit ? std::string(" of ") + range.unit : std::string()) + " from " +
                     std::to_string(range.min) + " to " + std::to_string(range.max) + range.why);
    return std::optional<Bytes>{stored(std::to_string(*number))};
}

// The service manager's rule for a name: no slash of either kind; the
// launcher's own rule: printable ASCII, so that the name reads the same
// in every code page and in every command that names it.
Result<std::optional<Bytes>> encode_service_name(const EntryInfo& entry, const ConfigValue& value) {
    const std::string* text = std::get_if<std::string>(&value);
    if (!text) return error(std::string(entry.key) + ": must be a text in quotes");
    if (std::optional<std::string> problem = service_name_problem(*text))
        return error(std::string(entry.key) + ": " + *problem);
    return std::optional<Bytes>{stored(*text)};
}

Result<std::optional<Bytes>> encode_service_start(const EntryInfo& entry,
                                                  const ConfigValue& value) {
    const std::string* text = std::get_if<std::string>(&value);
    if (!text || (*text != SERVICE_START_AUTO && *text != SERVICE_START_DEMAND))
        return error(std::string(entry.key) + ": must be \"" SERVICE_START_AUTO
                     "\" or \"" SERVICE_START_DEMAND "\"");
    return std::optional<Bytes>{stored(*text)};
}

// "legacy" stores no entry: the launcher then searches as it always has.
Result<std::optional<Bytes>> encode_search(const EntryInfo& entry, const ConfigValue& value) {
    const std::string* text = std::get_if<std::string>(&value);
    if (!text) return error(std::string(entry.key) + ": must be a text in quotes");
    if (*text == "legacy") return std::optional<Bytes>{};
    if (std::optional<std::string> problem = search_problem(*text))
        return error(std::string(entry.key) + ": " + *problem);
    return std::optional<Bytes>{stored(*text)};
}

Result<std::optional<Bytes>> encode_bits(const EntryInfo& entry, const ConfigValue& value) {
    std::string text;
    if (const std::int64_t* number = std::get_if<std::int64_t>(&value))
        text = std::to_string(*number);
    if (const std::string* given = std::get_if<std::string>(&value)) text = *given;
    if (text != "32" && text != "64") return error(std::string(entry.key) + ": must be 32 or 64");
    return std::optional<Bytes>{stored(text)};
}

Result<std::optional<Bytes>> encode_scope(const EntryInfo& entry, const ConfigValue& value) {
    const std::string* text = std::get_if<std::string>(&value);
    if (!text || (*text != "session" && *text != "global"))
        return error(std::string(entry.key) +
                     ": must be \"session\" (one per logon session) or \"global\" (one per "
                     "machine)");
    return std::optional<Bytes>{stored(*text)};
}

Result<std::optional<Bytes>> encode_text(const EntryInfo& entry, const ConfigValue& value,
                                         std::uint32_t code_page) {
    const std::string* text = std::get_if<std::string>(&value);
    if (!text) return error(std::string(entry.key) + ": must be a text in quotes");
    if (text->find('\0') != std::string::npos)
        return error(std::string(entry.key) + ": holds a nul character");
    Result<std::string> converted = encode_for_code_page(*text, code_page, entry.key);
    if (!converted) return converted.failure();
    // Within its units a text also fits its bytes: a unit takes three at most.
    const std::size_t units = utf16_units(*converted, code_page);
    if (entry.max_units != 0 && units > entry.max_units)
        return error(std::string(entry.key) + ": " + units_problem(entry, units));
    if (converted->size() > entry.max_chars)
        return error(std::string(entry.key) + ": " +
                     length_problem(entry, converted->size(), code_page));
    if (entry.id == CFG_DOWNLOAD_URL) {
        if (std::optional<std::string> problem = url_problem(*converted))
            return error(std::string(entry.key) + ": " + *problem);
    }
    if (entry.id == CFG_SINGLE_INSTANCE_NAME) {
        if (std::optional<std::string> problem = instance_name_problem(*text))
            return error(std::string(entry.key) + ": " + quoted(*text) + " " + *problem);
    }
    return std::optional<Bytes>{stored(*converted)};
}

}  // namespace

std::span<const EntryInfo> known_entries() { return kEntries; }

const EntryInfo* entry_by_id(std::uint16_t id) {
    for (const EntryInfo& entry : kEntries)
        if (entry.id == id) return &entry;
    return nullptr;
}

const EntryInfo* entry_by_key(std::string_view key) {
    for (const EntryInfo& entry : kEntries)
        if (!entry.key.empty() && entry.key == key) return &entry;
    return nullptr;
}

Result<std::optional<Bytes>> encode_entry(const EntryInfo& entry, const ConfigValue& value,
                                          std::uint32_t code_page) {
    // The entries whose values are more than their kind says.
    if (entry.id == CFG_RUNTIME_SEARCH) return encode_search(entry, value);
    if (entry.id == CFG_RUNTIME_BITS) return encode_bits(entry, value);
    if (entry.id == CFG_SINGLE_INSTANCE) return encode_scope(entry, value);
    if (entry.id == CFG_SERVICE_NAME) return encode_service_name(entry, value);
    if (entry.id == CFG_SERVICE_START) return encode_service_start(entry, value);
    switch (entry.kind) {
        case ValueKind::kFlag:
            return encode_flag(entry, value);
        case ValueKind::kNumber:
            return encode_number(entry, value);
        case ValueKind::kText:
            return encode_text(entry, value, code_page);
    }
    return error(std::string(entry.key) + ": unknown kind of value");
}

bool flag_is_on(std::string_view stored) { return lower(stored) == "true"; }

std::int64_t timeout_number(std::string_view stored) {
    const std::string text(stored.substr(0, stored.find('\0')));
    return parse_decimal_entry(text.c_str());
}

std::string key_help_line(std::string_view key, std::string_view help) {
    std::string line = "  " + std::string(key);
    line.resize(std::max<std::size_t>(line.size() + 1, 24), ' ');
    return line + std::string(help) + "\n";
}

std::string keys_help(std::string_view path_keys, std::string_view more_keys) {
    std::string out = "Keys:\n";
    for (const EntryInfo& entry : kEntries)
        if (!entry.key.empty()) out += key_help_line(entry.key, entry.help);
    return out + std::string(more_keys) + "  " + std::string(path_keys) +
           "  the input and output files (paths)\n";
}

std::optional<std::string> url_problem(std::string_view url) {
    const std::string scheme =
        lower(url.substr(0, url.find("://") == std::string_view::npos ? 0 : url.find("://") + 3));
    if (scheme != "http://" && scheme != "https://")
        return "must be an http:// or https:// address";
    if (url.size() == scheme.size()) return "names no host after " + scheme;
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F)
            return "must be a plain address (no spaces, control or non-ascii characters)";
    }
    return std::nullopt;
}

std::optional<std::string> service_name_problem(std::string_view name) {
    if (name.empty()) return "is empty";
    if (name.size() > kServiceNameCapacity - 1)
        return "is " + std::to_string(name.size()) + " characters long; at most " +
               std::to_string(kServiceNameCapacity - 1) + " fit";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        const bool printable = byte >= 0x20 && byte <= 0x7E;
        if (!printable || c == '/' || c == '\\')
            return "holds " + (printable ? quoted(std::string_view(&c, 1)) : "a character") +
                   " that a service name may not: printable ASCII but / and \\";
    }
    if (name.front() == ' ' || name.back() == ' ') return "starts or ends with a space";
    return std::nullopt;
}

std::optional<std::string> search_problem(std::string_view list) {
    const std::string sources = "java_home, registry and path";
    if (list.empty()) return "names no source; list " + sources + ", or write \"legacy\"";
    std::vector<std::string_view> seen;
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        const std::string_view item = list.substr(at, comma - at);
        if (item != "java_home" && item != "registry" && item != "path")
            return quoted(item) + " is no source; list " + sources +
                   " in the order to try, split by commas alone";
        if (std::find(seen.begin(), seen.end(), item) != seen.end())
            return "names " + quoted(item) + " twice";
        seen.push_back(item);
        at = comma + 1;
    }
    return std::nullopt;
}

std::optional<std::string> version_window_problem(bool listed, std::string_view min,
                                                  std::string_view max) {
    if (!listed) return std::nullopt;
    VersionNumber bounds[2];
    const std::pair<std::string_view, const char*> given[] = {{min, "min_version"},
                                                              {max, "max_version"}};
    for (int i = 0; i < 2; ++i) {
        if (given[i].first.empty()) continue;
        const std::string text(given[i].first);
        const VersionRead read = read_version(text.c_str(), &bounds[i]);
        if (read == VERSION_PRE_RELEASE)
            return std::string(given[i].second) + " " + quoted(text) +
                   " is a pre-release, which the launcher never takes";
        if (read != VERSION_NUMBER)
            return std::string(given[i].second) + " " + quoted(text) +
                   " is not a version: numbers split by dots or underscores (17, 1.8.0_392)";
    }
    if (!min.empty() && !max.empty() &&
        compare_versions(&bounds[0], &bounds[1], bounds[1].count) > 0)
        return "min_version " + quoted(min) + " is above max_version " + quoted(max) +
               ": no runtime could be taken";
    return std::nullopt;
}

namespace {

// The fewest UTF-16 units a stored option or argument text becomes. The
// launcher pairs each % with the next one: %% is one %, a name of up to 127
// bytes may become a value as short as none (%EXEDIR% of a launcher in a
// drive's root), a longer one stays as written, and so does a % with no
// second one.
std::size_t shortest_units(std::string_view stored, std::uint32_t code_page, bool expanded) {
    if (!expanded) return utf16_units(stored, code_page);
    std::size_t units = 0;
    for (std::size_t at = 0; at < stored.size();) {
        const std::size_t close = stored[at] == '%' ? stored.find('%', at + 1) : at;
        if (stored[at] != '%' || close == std::string_view::npos) {
            const std::size_t end = stored[at] == '%' ? stored.size() : stored.find('%', at);
            const std::size_t stop = end == std::string_view::npos ? stored.size() : end;
            units += utf16_units(stored.substr(at, stop - at), code_page);
            at = stop;
            continue;
        }
        const std::size_t name = close - at - 1;
        if (name == 0)
            units += 1;
        else if (name >= kTitleCapacity)
            units += utf16_units(stored.substr(at, close + 1 - at), code_page);
        at = close + 1;
    }
    return units;
}

}  // namespace

std::optional<std::string> command_line_problem(std::string_view options,
                                                std::string_view arguments,
                                                std::uint32_t code_page, bool expanded) {
    if (options.empty() && arguments.empty()) return std::nullopt;
    // "<runtime>" <options> -jar "<launcher>" <arguments>: the quotes, the
    // blanks and -jar, each path at least one unit.
    const std::size_t added = 3 + 1 + 7 + 1 + !options.empty() + !arguments.empty();
    const std::size_t units = shortest_units(options, code_page, expanded) +
                              shortest_units(arguments, code_page, expanded) + added;
    if (units <= kMaxCommandLineUnits) return std::nullopt;
    const std::string keys = options.empty()     ? "app_arguments"
                             : arguments.empty() ? "runtime_options"
                                                 : "runtime_options and app_arguments";
    return keys + ": the runtime's command line would take at least " + std::to_string(units) +
           " UTF-16 units with them (the runtime's path and the launcher's, its quotes, blanks "
           "and -jar at their shortest" +
           (expanded ? ", and every variable replaced by the shortest value" : "") +
           "); at most " + std::to_string(kMaxCommandLineUnits) + " fit";
}

std::string java_version_of_class(std::uint16_t major) {
    if (major < 45) return "";
    if (major <= 52) return "1." + std::to_string(major == 45 ? 1 : major - 44);
    return std::to_string(major - 44);
}

std::vector<std::string> entry_warnings(std::uint16_t id, ByteView data, std::uint32_t code_page) {
    std::vector<std::string> warnings;
    const auto nul = std::find(data.begin(), data.end(), std::uint8_t{0});
    const std::string value(data.begin(), nul);
    if (nul == data.end()) {
        warnings.push_back("has no terminating nul");
    } else if (nul + 1 != data.end()) {
        warnings.push_back("holds " + std::to_string(data.end() - nul - 1) +
                           " bytes after its terminating nul");
    }
    const EntryInfo* entry = entry_by_id(id);
    if (!entry) return warnings;
    if (value.size() > entry->max_chars)
        warnings.push_back(length_problem(*entry, value.size(), code_page));
    switch (entry->kind) {
        case ValueKind::kFlag:
            if (!flag_is_on(value))
                warnings.push_back("holds " + quoted(value, code_page) +
                                   ", which reads as off; only \"true\" is on");
            break;
        case ValueKind::kNumber: {
            if (entry->id == CFG_RUNTIME_BITS) {
                if (value != "32" && value != "64")
                    warnings.push_back("holds " + quoted(value, code_page) +
                                       "; only 32 and 64 limit the width");
                break;
            }
            const NumberRange& range = number_range(entry->id);
            const std::int64_t number = timeout_number(value);
            if (!in_range(range, number))
                warnings.push_back("reads as " + std::to_string(number) +
                                   (range.unit ? std::string(" ") + range.unit : std::string()) +
                                   "; the launcher accepts " + std::to_string(range.min) +
                                   " to " + std::to_string(range.max) +
                                   (range.outside ? std::string(" and otherwise ") + range.outside
                                                  : std::string()));
            break;
        }
        case ValueKind::kText:
            if (code_page == kCodePageUtf8 && utf8_error(value))
                warnings.push_back(
                    "is not valid UTF-8, the code page the manifest declares (at byte " +
                    std::to_string(*utf8_error(value)) + ")");
            if (entry->id == CFG_DOWNLOAD_URL) {
                if (std::optional<std::string> problem = url_problem(value))
                    warnings.push_back(*problem);
            }
            if (entry->id == CFG_SERVICE_NAME) {
                if (std::optional<std::string> problem = service_name_problem(value))
                    warnings.push_back(*problem);
            }
            if (entry->id == CFG_SERVICE_START && value != SERVICE_START_AUTO &&
                value != SERVICE_START_DEMAND)
                warnings.push_back("holds " + quoted(value, code_page) +
                                   ", which the launcher reads as \"" SERVICE_START_AUTO "\"");
            if (entry->id == CFG_RUNTIME_SEARCH) {
                if (std::optional<std::string> problem = search_problem(value))
                    warnings.push_back(*problem);
            }
            if (entry->id == CFG_SINGLE_INSTANCE && value != "session" && value != "global")
                warnings.push_back("holds " + quoted(value, code_page) +
                                   ", which turns the single instance off; only \"session\" "
                                   "and \"global\" turn it on");
            if (entry->id == CFG_SINGLE_INSTANCE_NAME) {
                if (std::optional<std::string> problem = instance_name_problem(value))
                    warnings.push_back(*problem);
            }
            break;
    }
    return warnings;
}

}  // namespace packer
