/*
 * Reads the [msi] table of a config into settings and stops at the first problem, with a message
 * that names the file and key. Unknown keys are refused first; then each value is read, checked
 * and given its default. The order matters where one setting rests on another: the install folder
 * falls back to the name, the shortcut's default depends on the service flag, and the protocols
 * are compared with the file types' registry keys once both are known.
 */
#include "packer/msi/msi_settings.h"

#include <toml++/toml.h>

#include <cctype>

#include "packer/base/file_io.h"
#include "packer/msi/msi_links.h"
#include "packer/msi/msi_table_reader.h"
#include "packer/msi/windows_name.h"
#include "packer/msi/winget_settings.h"
#include "packer/settings/config_values.h"
#include "packer/settings/pack_config.h"

namespace packer {

namespace {

constexpr std::size_t kMaxTextLength = 127;

// Reads the file types in the order listed. Each one is checked in full before the next, so the
// message concerns the first bad entry, and an extension is compared only with the entries before
// it.
Result<std::vector<FileAssociation>> read_associations(const TableReader& msi) {
    std::vector<FileAssociation> associations;
    Result<std::vector<TableReader>> entries =
        msi.list("associations", "{ extension = ..., description = ... }");
    if (!entries) return entries.failure();
    for (const TableReader& reader : *entries) {
        // A key must be listed here even when another function reads it, as read_verbs does
        // "verbs"; otherwise a valid config would be refused as having an unknown key.
        if (Status known = reader.only_keys({"extension", "description", "content_type", "verbs"});
            !known)
            return known.failure();
        FileAssociation association;
        Result<std::string> extension = reader.required_text("extension", 32);
        if (!extension) return extension.failure();
        association.extension = *extension;
        // One leading dot is dropped before the comparison, so ".demo" and "demo" count as the
        // same extension. A lone "." becomes empty and is refused below.
        if (association.extension.front() == '.') association.extension.erase(0, 1);
        for (const char c : association.extension)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
                association.extension.clear();
        if (association.extension.empty())
            return reader.fail("extension",
                               "must be letters, digits, '-' or '_' after an optional dot");
        for (const FileAssociation& earlier : associations)
            if (earlier.extension == association.extension)
                return reader.fail("extension", "." + association.extension + " is given twice");
        Result<std::string> description = reader.required_text("description", kMaxTextLength);
        if (!description) return description.failure();
        association.description = *description;
        Result<std::optional<std::string>> type = reader.text("content_type", kMaxTextLength);
        if (!type) return type.failure();
        association.content_type = type->value_or("");
        // The reader of this association is passed on, so a bad verb is reported with its full
        // place, such as msi.associations[0].verbs[1].verb.
        Result<std::vector<ShellVerb>> verbs = read_verbs(reader);
        if (!verbs) return verbs.failure();
        association.verbs = std::move(*verbs);
        associations.push_back(std::move(association));
    }
    return associations;
}

// A scheme is a key of HKCR, as each file type's ProgId is.
Status check_protocol_keys(const TableReader& msi, const MsiSettings& settings) {
    for (std::size_t i = 0; i < settings.protocols.size(); ++i)
        for (const FileAssociation& association : settings.associations) {
            // A scheme may contain dots, so it can equal a ProgId: with the name "Demo App" and
            // the extension "demo", the scheme "demoapp.demo" would share the key DemoApp.demo,
            // since both sides are compared without regard to case. The two would then write their
            // values into one key.
            const std::string id = prog_id(settings, association);
            if (windows_name_key(id) == windows_name_key(settings.protocols[i].scheme))
                return error(msi.file() + ": msi.protocols[" + std::to_string(i) +
                             "].scheme: is the key of the file type ." + association.extension +
                             " (" + id + ")");
        }
    return {};
}

Result<MsiSettings> read_settings(const toml::table& msi, const std::filesystem::path& config) {
    const std::string file = display_name(config);
    TableReader reader(msi, file);
    // A new setting has to be added to this list as well as read below.
    if (Status known = reader.only_keys({"name", "manufacturer", "version", "upgrade_code", "exe",
                                         "runtime_dir", "install_folder", "shortcut",
                                         "associations", "help_url", "service", "protocols",
                                         "winget"});
        !known)
        return known.failure();
    MsiSettings settings;
    for (const auto& [key, target] :
         {std::pair{"name", &settings.name}, std::pair{"manufacturer", &settings.manufacturer},
          std::pair{"version", &settings.version}}) {
        Result<std::string> value = reader.required_text(key, kMaxTextLength);
        if (!value) return value.failure();
        *target = *value;
    }
    if (std::optional<std::string> problem = msi_version_problem(settings.version))
        return reader.fail("version", *problem);
    Result<std::string> upgrade_code = reader.required_text("upgrade_code", 38);
    if (!upgrade_code) return upgrade_code.failure();
    const std::optional<Guid> guid = parse_guid(*upgrade_code);
    if (!guid)
        return reader.fail("upgrade_code",
                           "must be a GUID (XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX, hex digits)");
    settings.upgrade_code = *guid;

    Result<std::optional<std::filesystem::path>> exe = reader.path("exe", config);
    if (!exe) return exe.failure();
    settings.exe = *exe;
    Result<std::optional<std::filesystem::path>> runtime = reader.path("runtime_dir", config);
    if (!runtime) return runtime.failure();
    settings.runtime_dir = *runtime;

    Result<std::optional<std::string>> folder = reader.text("install_folder", kMaxTextLength);
    if (!folder) return folder.failure();
    settings.install_folder = folder->value_or(settings.name);
    // The folder is checked after its default is applied, so the name must be a valid folder name
    // only when install_folder is absent. The message blames the key the user actually wrote.
    if (std::optional<std::string> problem = windows_name_problem(settings.install_folder))
        return reader.fail(folder->has_value() ? "install_folder" : "name",
                           "must be a folder name, but " + *problem);
    // This has to be read before the shortcut, whose default is its opposite. An absent key leaves
    // the default of the settings.
    if (const toml::node* service = msi.get("service")) {
        if (!service->is_boolean()) return reader.fail("service", "must be true or false");
        settings.service = service->value_or(false);
    }
    // A service's launcher started from the Start menu would run a second
    // copy of the program beside the service: it has a shortcut only when
    // asked for one.
    settings.shortcut = !settings.service;
    if (const toml::node* shortcut = msi.get("shortcut")) {
        if (!shortcut->is_boolean()) return reader.fail("shortcut", "must be true or false");
        settings.shortcut = shortcut->value_or(true);
    }
    // The name becomes a file name only through the shortcut. With shortcut = false and an
    // install_folder of its own, a name that Windows would not take as a file name is accepted.
    if (settings.shortcut)
        if (std::optional<std::string> problem = windows_name_problem(settings.name))
            return reader.fail("name",
                               "names the shortcut, so must be a file name, but " + *problem);

    Result<std::vector<FileAssociation>> associations = read_associations(reader);
    if (!associations) return associations.failure();
    settings.associations = std::move(*associations);

    Result<std::optional<std::string>> help = reader.text("help_url", 1023);
    if (!help) return help.failure();
    // Absent and present but invalid are different: without the key nothing is set, while a bad
    // URL ends the reading.
    if (*help) {
        if (std::optional<std::string> problem = url_problem(**help))
            return reader.fail("help_url", *problem);
        settings.help_url = **help;
    }

    Result<std::vector<UrlProtocol>> protocols = read_protocols(reader);
    if (!protocols) return protocols.failure();
    settings.protocols = std::move(*protocols);
    // This needs the name, the associations and the protocols, so it cannot move above any of
    // them.
    if (Status distinct = check_protocol_keys(reader, settings); !distinct)
        return distinct.failure();

    Result<std::optional<WingetSettings>> winget =
        read_winget_settings(reader, settings.name, settings.manufacturer);
    if (!winget) return winget.failure();
    settings.winget = std::move(*winget);
    return settings;
}

}  // namespace

// Keeps the letters and digits of the name and appends the extension: "Demo App" and "demo" give
// "DemoApp.demo". A name with neither letters nor digits gives "Application.demo". Names that
// differ only in spaces or punctuation give the same id.
std::string prog_id(const MsiSettings& settings, const FileAssociation& association) {
    std::string id;
    for (const char c : settings.name)
        if (std::isalnum(static_cast<unsigned char>(c))) id += c;
    return (id.empty() ? "Application" : id) + "." + association.extension;
}

// Takes one field per pass, from `at` to the next dot or the end, and returns nothing when the
// version is valid. "1.2" passes after two fields; "1.256" fails because field 2 is over 255.
std::optional<std::string> msi_version_problem(std::string_view version) {
    static constexpr unsigned kLimits[] = {255, 255, 65535};
    const std::string rule = "must be major.minor or major.minor.build, at most 255.255.65535";
    std::size_t field = 0;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = std::min(version.find('.', at), version.size());
        const std::string_view digits = version.substr(at, end - at);
        if (field == 3 || digits.empty() || digits.size() > 5) return rule;
        unsigned value = 0;
        for (const char c : digits) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return rule;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (value > kLimits[field])
            return "field " + std::to_string(field + 1) + " is " + std::to_string(value) +
                   ", over " + std::to_string(kLimits[field]) + " (" + rule.substr(5) + ")";
        ++field;
        if (end == version.size()) break;
        at = end + 1;
    }
    // A lone major number such as "7" passes the loop and is refused here.
    if (field < 2) return rule;
    return std::nullopt;
}

Result<MsiConfig> read_msi_config(const std::filesystem::path& config) {
    Result<toml::table> table = read_toml_file(config);
    if (!table) return table.failure();
    // An `msi` key that is not a table gives a null pointer too, and so the same message as a
    // missing one.
    const toml::table* msi = table->get_as<toml::table>(kMsiTable);
    if (!msi) return error(display_name(config) + ": no [msi] table");
    Result<MsiSettings> settings = read_settings(*msi, config);
    if (!settings) return settings.failure();
    // Only the presence of a top-level "jar" is noted; its value is not examined here.
    return MsiConfig{std::move(*settings), table->contains("jar")};
}

}  // namespace packer
