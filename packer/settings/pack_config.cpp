#include "packer/settings/pack_config.h"

#include <toml++/toml.h>

#include <cctype>
#include <sstream>
#include <string_view>

#include "packer/base/file_io.h"
#include "packer/resources/splash_scales.h"
#include "packer/settings/config_values.h"
#include "packer/settings/instance_name.h"
#include "packer/settings/version_window.h"

namespace packer {
namespace {

// A value and where it came from ("corvanel.toml" or "--set"), for messages.
struct Sourced {
    ConfigValue value;
    std::string source;
};

struct Gathered {
    std::map<std::string, Sourced> values;
    std::map<std::string, Sourced> settings;                  // the packer's own keys
    std::map<std::string_view, std::filesystem::path> paths;  // by the input file's key
    std::set<std::string_view> off;                           // input files set to false
    std::optional<std::string> upgrade_code;                  // [msi] upgrade_code, as written
};

void set_path(Gathered& gathered, const InputFileKind& input, std::filesystem::path file) {
    gathered.paths[input.key] = std::move(file);
    gathered.off.erase(input.key);
}

void set_off(Gathered& gathered, const InputFileKind& input) {
    gathered.paths.erase(input.key);
    gathered.off.insert(input.key);
}

// A value of the config file as the packer's values hold it.
std::optional<ConfigValue> config_value(const toml::node& node) {
    if (const auto* text = node.as_string()) return ConfigValue{text->get()};
    if (const auto* flag = node.as_boolean()) return ConfigValue{flag->get()};
    if (const auto* number = node.as_integer()) return ConfigValue{number->get()};
    return std::nullopt;
}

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
        // Its upgrade code names the single instance by default.
        if (key == kMsiTable && node.is_table()) {
            if (const toml::node* code = node.as_table()->get("upgrade_code"))
                if (const auto* text = code->as_string()) gathered.upgrade_code = text->get();
            continue;
        }
        if (const InputFileKind* input = config_input_file(key)) {
            const std::optional<bool> flag = node.value_exact<bool>();
            if (input->may_be_off && flag == false) {
                set_off(gathered, *input);
                continue;
            }
            const std::optional<std::string> value = node.value_exact<std::string>();
            if (!value || value->empty())
                return error(name + ": " + key + ": must be a file name" +
                             (input->may_be_off ? " or false" : ""));
            std::filesystem::path file = path_from_utf8(*value);
            if (file.is_relative()) file = path.parent_path() / file;
            set_path(gathered, *input, file);
        } else if (entry_by_key(key) || packer_key(key)) {
            const std::optional<ConfigValue> value = config_value(node);
            if (!value)
                return error(name + ": " + key +
                             ": must be a text in quotes, a whole number or true/false");
            (entry_by_key(key) ? gathered.values : gathered.settings)[key] = {*value, name};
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
    const InputFileKind* input = config_input_file(key);
    if (input && value.empty()) return error("--set " + assignment + ": must name a file");
    if (input && input->may_be_off && value == "false")
        set_off(gathered, *input);
    else if (input)
        set_path(gathered, *input,
                 path_from_utf8(value));  // relative to the current folder, as typed
    else if (entry_by_key(key))
        gathered.values[key] = {value, "--set"};
    else if (packer_key(key))
        gathered.settings[key] = {value, "--set"};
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

// A restart is made by the launcher that waits for the application: the
// console launcher always does, the GUI launcher with wait_for_child.
Status check_restart(const Gathered& gathered, const PackPlan& plan) {
    const auto code = gathered.values.find("restart_exit_code");
    const auto limit = gathered.values.find("restart_limit");
    if (code != gathered.values.end() && !plan.console &&
        !plan.entries.count(kWaitForChildEntry))
        return error(code->second.source +
                     ": restart_exit_code: needs wait_for_child = true (a launcher that does "
                     "not wait is not there to start the application again)");
    if (limit != gathered.values.end() && code == gathered.values.end())
        return error(limit->second.source + ": restart_limit: needs restart_exit_code");
    return {};
}

// The options and arguments given by key, which the launcher puts on one
// command line.
Status check_planned_command_line(const PackPlan& plan) {
    const bool expanded = flag_is_on(stored_text(plan, kExpandVariablesEntry).value_or(""));
    if (std::optional<std::string> problem = command_line_problem(
            stored_text(plan, kRuntimeOptionsEntry).value_or(""),
            stored_text(plan, kAppArgumentsEntry).value_or(""), plan.text_code_page, expanded))
        return error(*problem);
    return {};
}

// The console launcher is a built-in image without a splash.
Status check_console_choice(const PackPlan& plan) {
    if (!plan.console) return {};
    for (const SplashScale& scale : kSplashScales)
        if (plan.files.count(scale.key))
            return error(display_name(plan.files.at(scale.key)) +
                         ": the console launcher shows no splash; leave out " +
                         std::string(scale.key) + " or console");
    if (plan.files.count(kStubFile))
        return error(display_name(plan.files.at(kStubFile)) +
                     ": console chooses the built-in console launcher; leave out stub or "
                     "console");
    return {};
}

// The keys that only a service reads.
constexpr std::string_view kServiceOnlyKeys[] = {
    "service_name", "service_display_name", "service_description", "service_start",
    "stop_timeout", "restart_on_failure",   "restart_delay",       "restarts_per_day"};

// A service is a console program with no window: the service host is in
// the console launcher alone, and its settings mean nothing without it.
Status check_service_choice(const PackPlan& plan, const Gathered& gathered) {
    const bool service = plan.entries.count(kServiceEntry) > 0;
    if (!service) {
        for (std::string_view key : kServiceOnlyKeys)
            if (const auto given = gathered.values.find(std::string(key));
                given != gathered.values.end())
                return error(given->second.source + ": " + std::string(key) +
                             ": is a service's setting; set service = true as well, or leave it "
                             "out");
        return {};
    }
    const std::string source = gathered.values.at("service").source;
    for (const SplashScale& scale : kSplashScales)
        if (plan.files.count(scale.key))
            return error(display_name(plan.files.at(scale.key)) +
                         ": a service shows no splash; leave out " + std::string(scale.key) +
                         " or service");
    if (!plan.console)
        return error(source +
                     ": service: the service host is in the console launcher; set console = "
                     "true as well (or pass --console)");
    return {};
}

// Without service_name the service is named after the output, which must
// then be a name the service manager takes.
Status default_service_name(PackPlan& plan) {
    if (!plan.entries.count(kServiceEntry) || plan.entries.count(kServiceNameEntry)) return {};
    const auto out = plan.files.find(kOutputFile);
    if (out == plan.files.end()) return {};
    const std::string stem = display_name(out->second.stem());
    if (std::optional<std::string> problem = service_name_problem(stem))
        return error(display_name(out->second) + ": service_name: the default, the output's name \"" +
                     stem + "\", " + *problem + "; give service_name");
    Bytes name(stem.begin(), stem.end());
    name.push_back(0);
    plan.entries[kServiceNameEntry] = std::move(name);
    return {};
}

// What each input file, its default or its absence needs of the settings,
// and the code page that the manifest leaves the launcher's texts in.
Status settle_input_files(PackPlan& plan) {
    for (const InputFileKind& input : input_files()) {
        const bool off = plan.files_off.count(input.key) > 0;
        const auto named = plan.files.find(input.key);
        const std::filesystem::path* file = named == plan.files.end() ? nullptr : &named->second;
        if (input.check_settings)
            if (Status held = input.check_settings(file, off, plan.settings); !held) return held;
        if (input.text_code_page && !off) {
            Result<std::uint32_t> code_page = input.text_code_page(file);
            if (!code_page) return code_page.failure();
            plan.text_code_page = *code_page;
        }
    }
    return {};
}

}  // namespace

Result<toml::table> read_toml_file(const std::filesystem::path& path) {
    const std::string name = display_name(path);
    Result<Bytes> data = read_small_file(path, 1 << 20);
    if (!data) return data.failure();
    try {
        return toml::parse(
            std::string_view(reinterpret_cast<const char*>(data->data()), data->size()), name);
    } catch (const toml::parse_error& failure) {
        const auto& where = failure.source().begin;
        return error(name + ":" + std::to_string(where.line) + ":" + std::to_string(where.column) +
                     ": " + lower_first(first_line(failure.description())));
    }
}

RuntimeSearch planned_search(const PackPlan& plan) {
    return plan.entries.count(kRuntimeSearchEntry) ? RuntimeSearch::kListed : RuntimeSearch::kLegacy;
}

Status check_planned_files(const PackPlan& plan) {
    for (const InputFileKind& input : input_files())
        if (input.check_entries && plan.files.count(input.key))
            if (Status held = input.check_entries(plan.files.at(input.key), plan.entries); !held)
                return held;
    return {};
}

namespace {

// A single instance packed without a name is named after the output (and the
// installer's upgrade code), so that the launcher's name is what it was when
// packed, whatever the file is renamed to later.
Status name_single_instance(PackPlan& plan, const std::optional<std::string>& upgrade_code) {
    if (!plan.entries.count(CFG_SINGLE_INSTANCE) || plan.entries.count(CFG_SINGLE_INSTANCE_NAME))
        return {};
    const std::u8string stem = plan.files.at(kOutputFile).stem().u8string();  // on every host
    const std::string name =
        default_instance_name(std::string(stem.begin(), stem.end()), upgrade_code);
    const EntryInfo& entry = *entry_by_id(CFG_SINGLE_INSTANCE_NAME);
    Result<std::optional<Bytes>> stored = encode_entry(entry, name, plan.text_code_page);
    if (!stored)
        return error(display_name(plan.files.at(kOutputFile)) +
                     ": the single instance's default name: " + stored.message() +
                     "; set single_instance_name");
    plan.entries[CFG_SINGLE_INSTANCE_NAME] = std::move(**stored);
    return {};
}

}  // namespace

Result<PackPlan> make_pack_plan(const WrapRequest& request) {
    Gathered gathered;
    if (request.config)
        if (Status read = read_config_file(*request.config, gathered); !read) return read.failure();
    for (const std::string& assignment : request.sets)
        if (Status set = apply_set(assignment, gathered); !set) return set.failure();
    for (const auto& [key, file] : request.files) {
        gathered.paths[key] = file;
        gathered.off.erase(key);
    }

    PackPlan plan;
    plan.config = request.config;
    plan.files = gathered.paths;
    plan.files_off = gathered.off;
    for (const auto& [key, sourced] : gathered.settings) {
        Result<std::string> checked = check_packer_setting(*packer_key(key), sourced.value);
        if (!checked) return error(sourced.source + ": " + checked.message());
        plan.settings[key] = std::move(*checked);
    }
    plan.console = request.console || setting_is_on(plan.settings, kConsoleKey);
    if (Status console = check_console_choice(plan); !console) return console.failure();
    if (Status settled = settle_input_files(plan); !settled) return settled.failure();
    for (const auto& [key, sourced] : gathered.values) {
        Result<std::optional<Bytes>> stored =
            encode_entry(*entry_by_key(key), sourced.value, plan.text_code_page);
        if (!stored) return error(sourced.source + ": " + stored.message());
        if (*stored) plan.entries[entry_by_key(key)->id] = std::move(**stored);
    }
    // Every source by default, so that a file packed with no settings finds
    // an installed runtime; "legacy" stores none (the registry keys of old,
    // byte order).
    if (!gathered.values.count("runtime_search")) {
        Bytes list(kDefaultRuntimeSearch.begin(), kDefaultRuntimeSearch.end());
        list.push_back(0);
        plan.entries[kRuntimeSearchEntry] = std::move(list);
    }
    // Variables are replaced in files packed from now on; a file without
    // the entry (packed before, or with expand_variables = false) keeps its
    // texts as written.
    if (!gathered.values.count("expand_variables")) {
        const std::string_view on = "true";
        Bytes flag(on.begin(), on.end());
        flag.push_back(0);
        plan.entries[kExpandVariablesEntry] = std::move(flag);
    }
    // The launcher tells the two places by their first letter.
    if (const auto place = gathered.values.find("options_file"); place != gathered.values.end()) {
        const std::string* text = std::get_if<std::string>(&place->second.value);
        if (text == nullptr || (*text != "beside" && *text != "user"))
            return error(place->second.source + ": options_file: must be \"beside\" or \"user\"");
    }
    // working_dir says all that change_dir says, and more.
    if (gathered.values.count("working_dir") && gathered.values.count("change_dir"))
        return error(gathered.values.at("working_dir").source +
                     ": working_dir and change_dir: give one of them (change_dir = true is "
                     "working_dir = \"launcher\")");
    if (Status restart = check_restart(gathered, plan); !restart) return restart.failure();
    if (Status line = check_planned_command_line(plan); !line) return line.failure();
    if (Status window = check_planned_window(plan); !window) return window.failure();
    if (Status service = check_service_choice(plan, gathered); !service) return service.failure();
    for (const InputFileKind& input : input_files())
        if (input.imply_entries && plan.files.count(input.key)) input.imply_entries(plan.entries);
    if (Status raw = add_raw_entries(request, plan); !raw) return raw.failure();
    // Without an output, the launcher file goes beside the jar, named like
    // it, as the Maven plugin does.
    if (!plan.files.count(kOutputFile) && plan.files.count(kJarFile))
        plan.files[kOutputFile] = std::filesystem::path(plan.files.at(kJarFile)).replace_extension(".exe");
    if (Status named = default_service_name(plan); !named) return named.failure();
    for (const InputFileKind& input : input_files())
        if (!input.required_as.empty() && !plan.files.count(input.key))
            return error("wrap: no " + std::string(input.required_as) + " given: use " +
                         std::string(input.option) + " FILE or " + std::string(input.key) +
                         " = \"...\" in the config");
    if (Status named = name_single_instance(plan, gathered.upgrade_code); !named)
        return named.failure();
    return plan;
}

}  // namespace packer
