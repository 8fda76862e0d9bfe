#include "packer/msi/msi_source.h"

#include <cctype>
#include <map>
#include <memory>
#include <sstream>

namespace packer {
namespace {

// The one component that holds the launcher, its shortcut, its keys and
// the clean-up of the private copies.
constexpr char kMainComponent[] = "Launcher";
constexpr char kLauncherFile[] = "LauncherFile";
constexpr char kIconId[] = "launcher.ico";
constexpr char kRuntimeHome[] = "RuntimeHome";
constexpr char kPrivateCopies[] = "PrivateCopies";
constexpr char kNewerFound[] = "NEWERFOUND";
constexpr char kOlderFound[] = "OLDERFOUND";
constexpr char kServiceId[] = "Service";
// ServiceInstall's ErrorControl: the system goes on starting when the
// service fails to start ("normal"), and a service that cannot be
// registered fails the install rather than being left out.
constexpr int kErrorControlNormal = 1;
constexpr int kErrorControlVital = 0x8000;
// Upgrade attributes: the lower and the upper bound both included.
constexpr int kVersionMinInclusive = 0x100;
constexpr int kVersionMaxInclusive = 0x200;

std::string xml(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A literal in a field Windows Installer formats, where [X] names a property.
std::string literal(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '[' || c == ']' || c == '{' || c == '}')
            out += std::string("[\\") + c + "]";
        else
            out += c;
    }
    return out;
}

// A text for the Registry table's Value column: formatted, and then read
// as a number ("#42"), an expandable text ("#%...") or binary ("#x...")
// when it starts with '#'; "##" starts a plain text with one '#'.
std::string registry_value(std::string_view text) {
    const std::string formatted = literal(text);
    return !formatted.empty() && formatted.front() == '#' ? "#" + formatted : formatted;
}

std::string sql(std::string_view text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// A library the private copy takes along: bin\<name>.dll, any case.
bool is_runtime_library(const std::string& path) {
    if (path.size() < 9 || path.find('\\', 4) != std::string::npos) return false;
    std::string lower;
    for (const char c : path)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.rfind("bin\\", 0) == 0 && lower.substr(lower.size() - 4) == ".dll";
}

std::string guid_attribute(const Guid& guid) {
    const std::string text = guid_text(guid);
    return text.substr(1, text.size() - 2);
}

std::string remembered_key(const MsiSettings& settings) {
    return "Software\\" + literal(settings.manufacturer) + "\\" + literal(settings.name);
}

// The folders below the install folder, each with the files it holds.
struct Folder {
    std::map<std::string, std::unique_ptr<Folder>> folders;
    std::vector<const PayloadFile*> files;
    std::string id;
};

std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (std::size_t end; (end = path.find('\\', at)) != std::string::npos; at = end + 1)
        if (end > at) parts.push_back(path.substr(at, end - at));
    if (at < path.size()) parts.push_back(path.substr(at));
    return parts;
}

Folder& folder_at(Folder& root, const std::vector<std::string>& parts, std::size_t count) {
    Folder* folder = &root;
    for (std::size_t i = 0; i < count; ++i) {
        std::unique_ptr<Folder>& next = folder->folders[parts[i]];
        if (!next) next = std::make_unique<Folder>();
        folder = next.get();
    }
    return *folder;
}

class SourceWriter {
   public:
    SourceWriter(const MsiSettings& settings, const MsiLayout& layout)
        : settings_(settings), layout_(layout) {}

    std::string write() {
        Folder root;
        const std::vector<std::string> home = split(layout_.runtime_folder);
        Folder* runtime = nullptr;
        if (!home.empty()) {
            runtime = &folder_at(root, home, home.size());
            runtime->id = kRuntimeHome;
            for (const PayloadFile& file : layout_.runtime_files) {
                const std::vector<std::string> parts = split(file.install_path);
                folder_at(*runtime, parts, parts.size() - 1).files.push_back(&file);
            }
            // Where the launcher makes its private copies of the runtime.
            folder_at(*runtime, {std::string(kPrivateCopyFolder)}, 1).id = kPrivateCopies;
        }
        product_header();
        out_ << "    <Directory Id=\"TARGETDIR\" Name=\"SourceDir\">\n";
        out_ << "      <Directory Id=\""
             << (layout_.x64 ? "ProgramFiles64Folder" : "ProgramFilesFolder") << "\">\n";
        out_ << "        <Directory Id=\"INSTALLDIR\" Name=\"" << xml(settings_.install_folder)
             << "\">\n";
        main_component("          ");
        folders(root, "          ");
        out_ << "        </Directory>\n      </Directory>\n";
        if (settings_.shortcut) out_ << "      <Directory Id=\"ProgramMenuFolder\"/>\n";
        out_ << "    </Directory>\n";
        out_ << "    <Feature Id=\"Application\" Level=\"1\">\n";
        for (const std::string& component : components_)
            out_ << "      <ComponentRef Id=\"" << component << "\"/>\n";
        out_ << "    </Feature>\n  </Product>\n</Wix>\n";
        return out_.str();
    }

   private:
    void product_header() {
        const std::string upgrade = guid_attribute(settings_.upgrade_code);
        out_ << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
             << "<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">\n"
             << "  <Product Id=\"" << guid_attribute(layout_.product_code) << "\" Name=\""
             << xml(settings_.name) << "\" Language=\"1033\" Version=\"" << settings_.version
             << "\" Manufacturer=\"" << xml(settings_.manufacturer) << "\" UpgradeCode=\""
             << upgrade << "\">\n"
             << "    <Package InstallerVersion=\"200\" Compressed=\"yes\" "
                "InstallScope=\"perMachine\" Description=\""
             << xml(settings_.name) << "\" Comments=\"" << xml(settings_.name) << " "
             << settings_.version << "\"/>\n"
             << "    <Media Id=\"1\" Cabinet=\"payload.cab\" EmbedCab=\"yes\"/>\n"
             // Every earlier version and a rebuild of this one are replaced;
             // a later one found refuses the install (see msi_queries).
             << "    <Upgrade Id=\"" << upgrade << "\">\n"
             << "      <UpgradeVersion Minimum=\"0.0.0\" IncludeMinimum=\"yes\" Maximum=\""
             << settings_.version << "\" IncludeMaximum=\"yes\" Property=\"" << kOlderFound
             << "\"/>\n"
             << "      <UpgradeVersion Minimum=\"" << settings_.version
             << "\" IncludeMinimum=\"no\" OnlyDetect=\"yes\" Property=\"" << kNewerFound << "\"/>\n"
             << "    </Upgrade>\n"
             << "    <Condition Message=\"A later version of " << xml(literal(settings_.name))
             << " is already installed.\">NOT " << kNewerFound << " OR Installed</Condition>\n"
             << "    <InstallExecuteSequence>\n"
             << "      <RemoveExistingProducts After=\"InstallValidate\"/>\n"
             << "    </InstallExecuteSequence>\n";
        if (layout_.icon) {
            out_ << "    <Icon Id=\"" << kIconId << "\" SourceFile=\""
                 << xml(layout_.icon->string()) << "\"/>\n"
                 << "    <Property Id=\"ARPPRODUCTICON\" Value=\"" << kIconId << "\"/>\n";
        }
        if (!settings_.help_url.empty())
            out_ << "    <Property Id=\"ARPHELPLINK\" Value=\"" << xml(settings_.help_url)
                 << "\"/>\n";
        // An upgrade, a repair and the uninstall find the folder chosen
        // at the first install, even when it was not the default.
        out_ << "    <Property Id=\"INSTALLDIR\">\n"
             << "      <RegistrySearch Id=\"RememberedFolder\" Root=\"HKLM\" Key=\""
             << xml(remembered_key(settings_)) << "\" Name=\"InstallFolder\" Type=\"raw\""
             << win64() << "/>\n"
             << "    </Property>\n";
    }

    std::string win64() const { return layout_.x64 ? " Win64=\"yes\"" : ""; }

    std::string component_guid(const std::string& path) const {
        // 32- and 64-bit components of one path are different components.
        return guid_attribute(
            derived_guid(settings_.upgrade_code,
                         std::string(layout_.x64 ? "x64" : "x86") + " component " + path));
    }

    void main_component(const std::string& indent) {
        components_.push_back(kMainComponent);
        out_ << indent << "<Component Id=\"" << kMainComponent << "\" Guid=\""
             << component_guid(layout_.exe_name) << "\"" << win64() << ">\n"
             << indent << "  <File Id=\"" << kLauncherFile << "\" Name=\"" << xml(layout_.exe_name)
             << "\" Source=\"" << xml(layout_.exe_source.string()) << "\" KeyPath=\"yes\">\n";
        if (settings_.shortcut) {
            out_ << indent << "    <Shortcut Id=\"MenuShortcut\" Directory=\"ProgramMenuFolder\" "
                 << "Name=\"" << xml(settings_.name) << "\" WorkingDirectory=\"INSTALLDIR\" "
                 << "Advertise=\"no\""
                 << (layout_.icon ? std::string(" Icon=\"") + kIconId + "\"" : "") << "/>\n";
        }
        out_ << indent << "  </File>\n";
        out_ << indent << "  <RegistryValue Root=\"HKLM\" Key=\"" << xml(remembered_key(settings_))
             << "\" Name=\"InstallFolder\" Type=\"string\" Value=\"[INSTALLDIR]\"/>\n";
        for (const FileAssociation& association : settings_.associations) {
            const std::string id = prog_id(settings_, association);
            out_ << indent << "  <ProgId Id=\"" << xml(id) << "\" Description=\""
                 << xml(registry_value(association.description)) << "\">\n"
                 << indent << "    <Extension Id=\"" << xml(association.extension) << "\""
                 << (association.content_type.empty()
                         ? std::string()
                         : " ContentType=\"" + xml(registry_value(association.content_type)) + "\"")
                 << ">\n"
                 << indent << "    </Extension>\n"
                 << indent << "  </ProgId>\n";
            // Each verb is written as registry values: wixl's Verb element
            // takes "open" alone and ignores its label.
            for (const ShellVerb& verb : association.verbs) {
                const std::string key = literal(id) + "\\shell\\" + literal(verb.verb);
                registry_value_element(indent, key, "", literal(verb.label));
                registry_value_element(indent, key + "\\command", "",
                                       launcher_command(file_arguments(verb)));
            }
            registry_value_element(indent, literal(id) + "\\DefaultIcon", "", launcher_icon());
        }
        // A link scheme: the key's default is its description, "URL
        // Protocol" marks it as one, and the link is the one argument.
        for (const UrlProtocol& protocol : settings_.protocols) {
            const std::string key = literal(protocol.scheme);
            registry_value_element(indent, key, "", literal(protocol.description));
            registry_value_element(indent, key, "URL Protocol", "");
            registry_value_element(indent, key + "\\DefaultIcon", "", launcher_icon());
            registry_value_element(indent, key + "\\shell\\open\\command", "",
                                   launcher_command("\"%1\""));
        }
        if (layout_.service) service(*layout_.service, indent + "  ");
        out_ << indent << "</Component>\n";
    }

    // A text value of HKCR; `value` is already formatted text, whose leading
    // '#' wixl doubles itself for a string.
    void registry_value_element(const std::string& indent, const std::string& key,
                                const std::string& name, const std::string& value) {
        out_ << indent << "  <RegistryValue Root=\"HKCR\" Key=\"" << xml(key) << "\""
             << (name.empty() ? std::string() : " Name=\"" + xml(name) + "\"")
             << " Type=\"string\" Value=\"" << xml(value) << "\"/>\n";
    }

    static std::string launcher_icon() { return "[#" + std::string(kLauncherFile) + "],0"; }

    // The launcher file, quoted, then the arguments.
    static std::string launcher_command(const std::string& arguments) {
        return "\"[#" + std::string(kLauncherFile) + "]\" " + arguments;
    }

    // A verb's arguments, then the file as one argument.
    static std::string file_arguments(const ShellVerb& verb) {
        return (verb.arguments.empty() ? std::string() : literal(verb.arguments) + " ") + "\"%1\"";
    }

    // The launcher file as a service of its own process, running as
    // LocalSystem (no account named). An automatic service is started at
    // the end of the install, as the next system start would; one started
    // on demand is left stopped. Any version's install and every uninstall
    // stop it first, waiting for it, and the uninstall removes it. Every
    // text is formatted by the installer, so each is escaped.
    void service(const MsiService& service, const std::string& indent) {
        out_ << indent << "<ServiceInstall Id=\"" << kServiceId << "\" Name=\""
             << xml(literal(service.name)) << "\" DisplayName=\""
             << xml(literal(service.display_name)) << "\"";
        if (!service.description.empty())
            out_ << " Description=\"" << xml(literal(service.description)) << "\"";
        out_ << " Type=\"ownProcess\" Start=\"" << (service.auto_start ? "auto" : "demand")
             << "\" ErrorControl=\"normal\" Arguments=\"" << xml(literal(service.arguments))
             << "\"/>\n";
        out_ << indent << "<ServiceControl Id=\"" << kServiceId << "\" Name=\""
             << xml(literal(service.name)) << "\""
             << (service.auto_start ? " Start=\"install\"" : "")
             << " Stop=\"both\" Remove=\"uninstall\" Wait=\"yes\"/>\n";
    }

    void folders(const Folder& folder, const std::string& indent) {
        for (const auto& [name, child] : folder.folders) {
            if (child->id.empty()) child->id = "Folder" + std::to_string(++folder_count_);
            out_ << indent << "<Directory Id=\"" << child->id << "\" Name=\"" << xml(name)
                 << "\">\n";
            for (const PayloadFile* file : child->files) {
                const std::string number = std::to_string(++file_count_);
                const std::string component = "Part" + number;
                components_.push_back(component);
                out_ << indent << "  <Component Id=\"" << component << "\" Guid=\""
                     << component_guid(layout_.runtime_folder + "\\" + file->install_path) << "\""
                     << win64() << ">\n"
                     << indent << "    <File Id=\"File" << number << "\" Name=\""
                     << xml(split(file->install_path).back()) << "\" Source=\""
                     << xml(file->source.string()) << "\" KeyPath=\"yes\"/>\n"
                     << indent << "  </Component>\n";
            }
            folders(*child, indent + "  ");
            out_ << indent << "</Directory>\n";
        }
    }

    const MsiSettings& settings_;
    const MsiLayout& layout_;
    std::ostringstream out_;
    std::vector<std::string> components_;
    int folder_count_ = 0;
    int file_count_ = 0;
};

}  // namespace

std::string msi_source(const MsiSettings& settings, const MsiLayout& layout) {
    return SourceWriter(settings, layout).write();
}

std::vector<std::string> msi_queries(const MsiSettings& settings, const MsiLayout& layout) {
    std::vector<std::string> queries;
    // wixl drops IncludeMaximum: without it a rebuild of the same version
    // would be installed beside the old one. The bounds are part of the
    // table's key, so the row is replaced rather than updated.
    const std::string upgrade = sql(guid_text(settings.upgrade_code));
    queries.push_back("DELETE FROM `Upgrade` WHERE `ActionProperty` = " + sql(kOlderFound));
    queries.push_back(
        "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMin`, `VersionMax`, `Attributes`, "
        "`ActionProperty`) VALUES (" +
        upgrade + ", '0.0.0', " + sql(settings.version) + ", " +
        std::to_string(kVersionMinInclusive | kVersionMaxInclusive) + ", " + sql(kOlderFound) +
        ")");
    // wixl makes every shortcut an advertised one, pointing at the feature
    // whatever Advertise says: this one starts the launcher file itself.
    if (settings.shortcut)
        queries.push_back("UPDATE `Shortcut` SET `Target` = '[#" + std::string(kLauncherFile) +
                          "]' WHERE `Shortcut` = 'MenuShortcut'");
    // wixl drops Vital: without it the installer may offer to go on
    // without a service it could not register, which would end as an
    // install that did not do its job.
    if (layout.service)
        queries.push_back("UPDATE `ServiceInstall` SET `ErrorControl` = " +
                          std::to_string(kErrorControlNormal | kErrorControlVital) +
                          " WHERE `ServiceInstall` = " + sql(kServiceId));
    return queries;
}

std::string msi_remove_file_table(const MsiLayout& layout) {
    // wixl has no RemoveFile element: the private copies the launcher made
    // and their folder go with the uninstall. The copy is named like the
    // launcher file and the runtime's bin\*.dll are copied beside it, each
    // row naming one file: a wildcard would take whatever else is in the
    // folder at uninstall. The folder's row comes last. The table is
    // imported rather than inserted, as msibuild's SQL has no way to quote
    // a "'" in a name; names hold no tab or line end.
    std::string table =
        "FileKey\tComponent_\tFileName\tDirProperty\tInstallMode\n"
        "s72\ts72\tL255\ts72\ti2\n"
        "RemoveFile\tFileKey\n";
    if (layout.runtime_folder.empty()) return table;
    int row = 0;
    const auto remove = [&](const std::string& name) {
        table += "PrivateCopy" + std::to_string(++row) + "\t" + kMainComponent + "\t" + name +
                 "\t" + kPrivateCopies + "\t2\n";
    };
    remove(layout.exe_name);
    for (const PayloadFile& file : layout.runtime_files)
        if (is_runtime_library(file.install_path)) remove(file.install_path.substr(4));
    remove("");
    return table;
}

std::string msi_template(const MsiLayout& layout) { return layout.x64 ? "x64;1033" : "Intel;1033"; }

}  // namespace packer
