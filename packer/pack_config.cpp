/*
 * Builds the plan of what gets packed from a config file, --set assignments, file options and raw
 * entries. The first three are gathered by key, a later source replacing an earlier one, and
 * encoded into entries by id afterwards, so an overridden value is not encoded at all. The order
 * from there on matters: the version bounds are checked, input files add the entries they imply,
 * and raw entries go in last so that they replace what is there. Failures travel as Result or
 * Status, and the first one ends the work.
 */
#include "packer/pack_config.h"

#include <toml++/toml.h>

#include <cctype>
#include <sstream>
#include <string_view>

#include "packer/config_values.h"
#include "packer/file_io.h"
#include "packer/msi_settings.h"
#include "packer/version_window.h"

namespace packer {
namespace {

// A value and where it came from ("corvanel.toml" or "--set"), for messages.
struct Sourced {
    ConfigValue value;
    std::string source;
};

struct Gathered {
    std::map<std::string, Sourced> values;
    // The map's keys are views, so they are taken from the input kind's own key and not from the
    // local `key` strings, which end with their loop round or function.
    std::map<std::string_view, std::filesystem::path> paths;  // by the input file's key
};

std::string first_line(std::string_view text) {
    return std::string(text.substr(0, text.find('\n')));
}

Status read_config_file(const std::filesystem::path& path, Gathered& gathered) {
    const std::string name = display_name(path);
    Result<toml::table> table = read_toml_file(path);
    if (!table) return table.failure();
    for (const auto& [key_node, node] : *table) {
        const std::string key(key_node.str());
        // The installer's settings, read by `corvanel msi`.
        if (key == kMsiTable && node.is_table()) continue;
        if (const InputFileKind* input = config_input_file(key)) {
            const std::optional<std::string> value = node.value<std::string>();
            if (!value || value->empty()) return error(name + ": " + key + ": must be a file name");
            std::filesystem::path file = path_from_utf8(*value);
            // A relative file is taken from the config's own folder: "dist/app.jar" in
            // "conf/a.toml" means "conf/dist/app.jar", wherever the command is run.
            if (file.is_relative()) file = path.parent_path() / file;
            gathered.paths[input->key] = file;
        } else if (entry_by_key(key)) {
            // The TOML type is kept for encode_entry to judge; a fraction, date, list or table is
            // refused here.
            ConfigValue value;
            if (const auto* text = node.as_string())
                value = text->get();
            else if (const auto* flag = node.as_boolean())
                value = flag->get();
            else if (const auto* number = node.as_integer())
                value = number->get();
            else
                return error(name + ": " + key +
                             ": must be a text in quotes, a whole number or true/false");
            gathered.values[key] = {value, name};
        } else {
            return error(name + ": unknown key \"" + key + "\"");
        }
    }
    return {};
}

Status apply_set(const std::string& assignment, Gathered& gathered) {
    // The first '=' splits, so a value may hold more of them: "key=a=b" gives the value "a=b".
    const std::size_t equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0)
        return error("--set " + assignment + ": expected KEY=VALUE");
    const std::string key = assignment.substr(0, equals);
    const std::string value = assignment.substr(equals + 1);
    const InputFileKind* input = config_input_file(key);
    // An empty value is refused for a file but passed on for an entry, where encode_entry decides.
    // An entry's value stays a text here, even if it reads 5 or true.
    if (input && value.empty()) return error("--set " + assignment + ": must name a file");
    if (input)
        gathered.paths[input->key] = path_from_utf8(value);  // relative to the current folder, as typed
    else if (entry_by_key(key))
        gathered.values[key] = {value, "--set"};
    else
        return error("--set " + assignment + ": unknown key \"" + key + "\"");
    return {};
}

Result<std::uint16_t> parse_entry_id(const std::string& option, const std::string& text) {
    const std::string fail =
        option + " " + text + ": the id must be a number from 1 to 65535 before '='";
    const std::size_t equals = text.find('=');
    // At most five digits before '=' keep the sum far from overflow: 99999 is the largest and
    // fails the range check below. Leading zeros pass, so "007=x" is entry 7.
    if (equals == std::string::npos || equals == 0 || equals > 5) return error(fail);
    std::uint32_t id = 0;
    for (std::size_t i = 0; i < equals; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return error(fail);
        id = id * 10 + static_cast<std::uint32_t>(text[i] - '0');
    }
    if (id == 0 || id > 0xffff) return error(fail);
    return static_cast<std::uint16_t>(id);
}

Result<Bytes> parse_hex(const std::string& option, const std::string& hex) {
    Bytes bytes;
    if (hex.size() % 2 != 0) return error(option + ": " + hex + " has an odd number of hex digits");
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const std::string pair = hex.substr(i, 2);
        // Checked before stoul, which would also take a pair such as " f" or "+f" as 15.
        if (!std::isxdigit(static_cast<unsigned char>(pair[0])) ||
            !std::isxdigit(static_cast<unsigned char>(pair[1])))
            return error(option + ": \"" + pair + "\" is not a hex byte");
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
    }
    return bytes;
}

// Raw entries go in unchecked, replacing a named entry of the same id.
Status add_raw_entries(const WrapRequest& request, PackPlan& plan) {
    // Keyed by number and shared by both options, so "--entry 7=a" and "--entry-hex 07=00" clash.
    // The first one's text is kept for the message.
    std::map<std::uint16_t, std::string> given;
    const auto add = [&](const std::string& option, const std::string& text, bool hex) -> Status {
        Result<std::uint16_t> id = parse_entry_id(option, text);
        if (!id) return id.failure();
        if (!given.emplace(*id, option + " " + text).second)
            return error(option + " " + text + ": entry " + std::to_string(*id) +
                         " is already given by " + given[*id]);
        const std::string value = text.substr(text.find('=') + 1);
        if (hex) {
            Result<Bytes> bytes = parse_hex(option + " " + std::to_string(*id), value);
            if (!bytes) return bytes.failure();
            plan.entries[*id] = std::move(*bytes);
        } else {
            // A text gets a closing zero byte, as the default runtime list does; hex bytes go in
            // exactly as given.
            Bytes bytes(value.begin(), value.end());
            bytes.push_back(0);
            plan.entries[*id] = std::move(bytes);
        }
        return {};
    };
    for (const std::string& text : request.entries)
        if (Status added = add("--entry", text, false); !added) return added;
    for (const std::string& text : request.hex_entries)
        if (Status added = add("--entry-hex", text, true); !added) return added;
    return {};
}

// The view leaves off the closing zero byte and points into the plan, so it holds only while the
// entry is unchanged. The entry must have at least one byte, or size() - 1 wraps around;
// "--entry-hex 7=" can store an empty one, which is a further reason to call this before raw
// entries go in.
std::optional<std::string_view> stored_text(const PackPlan& plan, std::uint16_t id) {
    const auto found = plan.entries.find(id);
    if (found == plan.entries.end()) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(found->second.data()),
                            found->second.size() - 1);
}

// The version bounds given by key, before any raw entry may replace them.
Status check_planned_window(const PackPlan& plan) {
    return check_version_window(planned_search(plan), stored_text(plan, kMinVersionEntry),
                                stored_text(plan, kMaxVersionEntry));
}

}  // namespace

Result<toml::table> read_toml_file(const std::filesystem::path& path) {
    const std::string name = display_name(path);
    Result<Bytes> data = read_small_file(path, 1 << 20);
    if (!data) return data.failure();
    try {
        // toml++ reports bad syntax by an exception, which is turned into a failure here that
        // starts with file, line and column, as in "a.toml:3:7: ".
        return toml::parse(
            std::string_view(reinterpret_cast<const char*>(data->data()), data->size()), name);
    } catch (const toml::parse_error& failure) {
        const auto& where = failure.source().begin;
        return error(name + ":" + std::to_string(where.line) + ":" + std::to_string(where.column) +
                     ": " + lower_first(first_line(failure.description())));
    }
}

// The entry's presence alone decides; its contents are not looked at.
RuntimeSearch planned_search(const PackPlan& plan) {
    return plan.entries.count(kRuntimeSearchEntry) ? RuntimeSearch::kListed : RuntimeSearch::kLegacy;
}

// Lets an input kind compare its file with the plan's entries; a kind without a check, or without
// a file in the plan, is passed over.
Status check_planned_files(const PackPlan& plan) {
    for (const InputFileKind& input : input_files())
        if (input.check_entries && plan.files.count(input.key))
            if (Status held = input.check_entries(plan.files.at(input.key), plan.entries); !held)
                return held;
    return {};
}

Result<PackPlan> make_pack_plan(const WrapRequest& request) {
    Gathered gathered;
    if (request.config)
        if (Status read = read_config_file(*request.config, gathered); !read) return read.failure();
    for (const std::string& assignment : request.sets)
        if (Status set = apply_set(assignment, gathered); !set) return set.failure();
    for (const auto& [key, file] : request.files) gathered.paths[key] = file;

    PackPlan plan;
    plan.config = request.config;
    plan.files = gathered.paths;
    // Only known keys were gathered, so entry_by_key finds each of them. The map is sorted, so of
    // several bad values the first by key is reported, whichever source it came from.
    for (const auto& [key, sourced] : gathered.values) {
        Result<std::optional<Bytes>> stored = encode_entry(*entry_by_key(key), sourced.value);
        if (!stored) return error(sourced.source + ": " + stored.message());
        if (*stored) plan.entries[entry_by_key(key)->id] = std::move(**stored);
    }
    // Every source by default, so that a file packed with no settings finds
    // an installed runtime; "legacy" stores none (the registry keys of old,
    // byte order).
    if (!gathered.values.count("runtime_search")) {
        // Decided by the gathered keys and not by the plan's entries: a given "legacy" leaves no
        // entry, which in the plan would look the same as no setting.
        Bytes list(kDefaultRuntimeSearch.begin(), kDefaultRuntimeSearch.end());
        list.push_back(0);
        plan.entries[kRuntimeSearchEntry] = std::move(list);
    }
    if (Status window = check_planned_window(plan); !window) return window.failure();
    for (const InputFileKind& input : input_files())
        if (input.imply_entries && plan.files.count(input.key)) input.imply_entries(plan.entries);
    if (Status raw = add_raw_entries(request, plan); !raw) return raw.failure();
    // A file named by any of the sources counts here; a kind with an empty required_as is
    // optional.
    for (const InputFileKind& input : input_files())
        if (!input.required_as.empty() && !plan.files.count(input.key))
            return error("wrap: no " + std::string(input.required_as) + " given: use " +
                         std::string(input.option) + " FILE or " + std::string(input.key) +
                         " = \"...\" in the config");
    return plan;
}

}  // namespace packer
