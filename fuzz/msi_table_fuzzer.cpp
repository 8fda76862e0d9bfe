// The [msi] table of a configuration file: any text is refused with one
// line, or gives settings whose every name Windows takes as a name, a
// version a package can hold, and a package source and RemoveFile table
// that hold each setting once, with no line or field broken by it.
#include <string>

#include "fuzz/fuzz_support.h"
#include "packer/msi/msi_links.h"
#include "packer/msi/msi_settings.h"
#include "packer/msi/msi_source.h"
#include "packer/msi/windows_name.h"

using namespace packer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path config = fuzz::write_scratch("msi.toml", data, size);
    Result<MsiConfig> read = read_msi_config(config);
    if (!read) {
        FUZZ_CHECK(!read.message().empty());
        FUZZ_CHECK(read.message().find('\n') == std::string::npos);
        return 0;
    }
    const MsiSettings& settings = read->settings;
    FUZZ_CHECK(!windows_name_problem(settings.install_folder));
    FUZZ_CHECK(!settings.shortcut || !windows_name_problem(settings.name));
    FUZZ_CHECK(!msi_version_problem(settings.version));
    for (const std::string* text : {&settings.name, &settings.manufacturer, &settings.install_folder})
        FUZZ_CHECK(!wixl_text_problem(*text));
    // Every scheme is one the package may register; every menu starts with
    // open, and no verb's arguments hold what the shell would replace.
    for (const UrlProtocol& protocol : settings.protocols)
        FUZZ_CHECK(!scheme_problem(protocol.scheme));
    for (const FileAssociation& association : settings.associations) {
        FUZZ_CHECK(!association.verbs.empty() && association.verbs.front().verb == "open");
        for (const ShellVerb& verb : association.verbs)
            FUZZ_CHECK(verb.arguments.find('%') == std::string::npos);
    }
    MsiLayout layout;
    layout.exe_name = "app.exe";
    layout.exe_source = "payload/launcher";
    layout.runtime_folder = "jre";
    layout.runtime_files.push_back({"bin\\javaw.exe", "runtime/0"});
    const std::string source = msi_source(settings, layout);
    FUZZ_CHECK(source.find('\0') == std::string::npos);
    // No setting opens a line of its own in the XML: each value is quoted.
    for (const FileAssociation& association : settings.associations) {
        FUZZ_CHECK(association.description.find('"') == std::string::npos ||
                   source.find("&quot;") != std::string::npos);
        FUZZ_CHECK(association.description.find_first_of("\r\n\t") == std::string::npos);
    }
    const std::string table = msi_remove_file_table(layout);
    std::size_t tabs = 0;
    for (const char c : table) tabs += c == '\t';
    FUZZ_CHECK(tabs == 4 * 2 + 1 + 4 * 2);  // the header, the copy's row, the folder's row
    return 0;
}
