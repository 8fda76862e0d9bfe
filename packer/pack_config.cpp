#include "packer/pack_config.h"

#include <toml++/toml.h>

#include <array>
#include <cctype>
#include <sstream>
#include <string_view>

#include "packer/config_values.h"
#include "packer/file_io.h"

namespace packer {
namespace {

constexpr std::array<std::string_view, 4> kPathKeys = {"jar", "out", "icon", "splash"};

bool is_path_key(std::string_view key) {
    for (std::string_view path_key : kPathKeys)
        if (key == path_key) return true;
    return false;
}

// A value and where it came from ("corvanel.toml" or "--set"), for messages.
struct Sourced {
    ConfigValue value;
    std::string source;
};

struct Gathered {
    std::map<std::string, Sourced> values;
    std::map<std::string, std::filesystem::path> paths;
};

std::string first_line(std::string_view text) {
    return std::string(text.substr(0, text.find('\n')));
}

Status read_config_file(const std::filesystem::path& path, Gathered& gathered) {
    const std::string name = display_name(path);
    Result<Bytes> data = read_small_file(path, 1 << 20);
    if (!data) return data.failure();
    toml::table table;
    try {
        table = toml::parse(
            std::string_view(reinterpret_cast<const char*>(data->data()), data->size()), name);
    } catch (const toml::parse_error& failure) {
        const auto& where = failure.source().begin;
        return error(name + ":" + std::to_string(where.line) + ":" + std::to_string(where.column) +
                     ": " + lower_first(first_line(failure.description())));
    }
    for (const auto& [key_node, node] : table) {
        const std::string key(key_node.str());
        if (is_path_key(key)) {
            const std::optional<std::string> value = node.value<std::string>();
            if (!value || value->empty()) return error(name + ": " + key + ": must be a file name");
            std::filesystem::path file = path_from_utf8(*value);
            if (file.is_relative()) file = path.parent_path() / file;
            gathered.paths[key] = file;
        } else if (entry_by_key(key)) {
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
    const std::size_t equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0)
        return error("--set " + assignment + ": expected KEY=VALUE");
    const std::string key = assignment.substr(0, equals);
    const std::string value = assignment.substr(equals + 1);
    if (is_path_key(key) && value.empty())
        return error("--set " + assignment + ": must name a file");
    if (is_path_key(key))
        gathered.paths[key] = path_from_utf8(value);  // relative to the current folder, as typed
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
        if (!std::isxdigit(static_cast<unsigned char>(pair[0])) ||
            !std::isxdigit(static_cast<unsigned char>(pair[1])))
            return error(option + ": \"" + pair + "\" is not a hex byte");
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
    }
    return bytes;
}

// Raw entries go in unchecked, replacing a named entry of the same id.
Status add_raw_entries(const WrapRequest& request, PackPlan& plan) {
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

}  // namespace

Result<PackPlan> make_pack_plan(const WrapRequest& request) {
    Gathered gathered;
    if (request.config)
        if (Status read = read_config_file(*request.config, gathered); !read) return read.failure();
    for (const std::string& assignment : request.sets)
        if (Status set = apply_set(assignment, gathered); !set) return set.failure();
    const std::pair<const char*, const std::optional<std::filesystem::path>*> options[] = {
        {"jar", &request.jar},
        {"out", &request.out},
        {"icon", &request.icon},
        {"splash", &request.splash}};
    for (const auto& [key, option] : options)
        if (*option) gathered.paths[key] = **option;

    PackPlan plan;
    plan.config = request.config;
    plan.stub = request.stub;
    for (const auto& [key, sourced] : gathered.values) {
        Result<std::optional<Bytes>> stored = encode_entry(*entry_by_key(key), sourced.value);
        if (!stored) return error(sourced.source + ": " + stored.message());
        if (*stored) plan.entries[entry_by_key(key)->id] = std::move(**stored);
    }
    if (gathered.paths.count("icon")) plan.icon = gathered.paths["icon"];
    if (gathered.paths.count("splash")) {
        plan.splash = gathered.paths["splash"];
        plan.entries[kSplashEntry] = Bytes{'t', 'r', 'u', 'e', 0};
    }
    if (Status raw = add_raw_entries(request, plan); !raw) return raw.failure();
    if (plan.splash && !plan.entries.count(kSplashTimeoutEntry))
        return error(display_name(*plan.splash) +
                     ": a splash needs splash_timeout (1 to 900 seconds) as well");
    if (!gathered.paths.count("jar"))
        return error("wrap: no jar given: use --jar FILE or jar = \"...\" in the config");
    if (!gathered.paths.count("out"))
        return error("wrap: no output given: use --out FILE or out = \"...\" in the config");
    plan.jar = gathered.paths["jar"];
    plan.out = gathered.paths["out"];
    return plan;
}

}  // namespace packer
