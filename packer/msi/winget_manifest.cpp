/*
 * Builds three YAML texts as strings from the package's settings and codes, and computes the file
 * hash that one of them carries. Each manifest is a shared header, its own fields and a shared
 * footer, so identifier, package version and manifest version agree across the set. Nothing is
 * written to disk here: the caller gets file names with their texts, and must have the hash ready
 * before asking for them.
 */
#include "packer/msi/winget_manifest.h"

#include <cctype>

namespace packer {
namespace {

// Goes into both the schema line and the footer, so the two cannot drift apart.
constexpr char kManifestVersion[] = "1.10.0";
constexpr char kSchemaBase[] = "https://aka.ms/winget-manifest.";

// A double-quoted YAML scalar: the texts hold no control character (the
// table refuses them), so '\' and '"' are all there is to escape.
std::string yaml_text(std::string_view text) {
    // Quoting also keeps the type: a bare 1.10 would be read as the number 1.1, and a bare colon
    // or # could change the structure. The text a"b comes out as "a\"b".
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// `type` must be spelled as in the footer, since it also picks the schema: "installer" gives a
// name ending in installer.1.10.0.schema.json.
std::string header(const std::string& type, const MsiSettings& settings,
                   const WingetSettings& winget) {
    return "# yaml-language-server: $schema=" + std::string(kSchemaBase) + type + "." +
           kManifestVersion + ".schema.json\n" +
           "PackageIdentifier: " + yaml_text(winget.identifier) + "\n" +
           "PackageVersion: " + yaml_text(settings.version) + "\n";
}

std::string footer(const std::string& type) {
    return "ManifestType: " + type + "\nManifestVersion: " + kManifestVersion + "\n";
}

}  // namespace

std::vector<WingetFile> winget_manifests(const MsiSettings& settings, const WingetSettings& winget,
                                         const WingetPackage& package) {
    // Quoted once and used twice below, so the ProductCode at the top and the one in the
    // AppsAndFeaturesEntries item are the same.
    const std::string product = yaml_text(guid_text(package.product_code));
    const std::string upgrade = yaml_text(guid_text(settings.upgrade_code));
    std::string installer =
        header("installer", settings, winget) +
        "InstallerType: msi\n"
        "Scope: machine\n"
        "ProductCode: " +
        product +
        "\n"
        "AppsAndFeaturesEntries:\n"
        "  - DisplayName: " +
        yaml_text(settings.name) + "\n    Publisher: " + yaml_text(settings.manufacturer) +
        "\n    DisplayVersion: " + yaml_text(settings.version) + "\n    ProductCode: " + product +
        "\n    UpgradeCode: " + upgrade + "\n";
    // With no associations the key is left out altogether, because a YAML key with nothing below
    // it has a null value rather than an empty list. Protocols are treated likewise.
    if (!settings.associations.empty()) {
        installer += "FileExtensions:\n";
        for (const FileAssociation& association : settings.associations)
            installer += "  - " + yaml_text(association.extension) + "\n";
    }
    if (!settings.protocols.empty()) {
        installer += "Protocols:\n";
        for (const UrlProtocol& protocol : settings.protocols)
            installer += "  - " + yaml_text(protocol.scheme) + "\n";
    }
    // Indentation carries the structure: the URL and the hash line up with Architecture as fields
    // of the same list item.
    installer += std::string("Installers:\n  - Architecture: ") + (package.x64 ? "x64" : "x86") +
                 "\n    InstallerUrl: " + yaml_text(winget.installer_url) +
                 "\n    InstallerSha256: " + yaml_text(package.sha256) + "\n" + footer("installer");

    std::string locale = header("defaultLocale", settings, winget) +
                         "PackageLocale: " + yaml_text(winget.locale) + "\n" +
                         "Publisher: " + yaml_text(settings.manufacturer) + "\n" +
                         "PackageName: " + yaml_text(settings.name) + "\n" +
                         "License: " + yaml_text(winget.license) + "\n" +
                         "ShortDescription: " + yaml_text(winget.short_description) + "\n";
    // The support link is left out when the settings give none, rather than written as an empty
    // string.
    if (!settings.help_url.empty())
        locale += "PublisherSupportUrl: " + yaml_text(settings.help_url) + "\n";
    locale += footer("defaultLocale");

    // The version manifest's DefaultLocale and the third file's name and PackageLocale all come
    // from winget.locale, which ties the files together.
    return {{winget.identifier + ".yaml", header("version", settings, winget) + "DefaultLocale: " +
                                              yaml_text(winget.locale) + "\n" + footer("version")},
            {winget.identifier + ".installer.yaml", installer},
            {winget.identifier + ".locale." + winget.locale + ".yaml", locale}};
}

// Hashes the file as it stands at the call, so it belongs after the last change to the package,
// signing included. A file that cannot be read returns the digest's failure.
Result<std::string> file_sha256(const std::filesystem::path& path) {
    Digest digest(Digest::Kind::sha256);
    if (Status added = digest.add_file(path); !added) return added.failure();
    std::string hex = digest.finish();
    // toupper needs a value in unsigned char range; digits come back unchanged.
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

}  // namespace packer
