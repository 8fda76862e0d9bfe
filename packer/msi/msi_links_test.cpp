// Link schemes and file-type menus in an installer package: the rule for a
// scheme, the registry rows the package writes for each (read back with
// msiinfo), and every bad entry refused before anything is written.
#include "packer/msi/msi_links.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <tuple>

#include "packer/msi/msi_test_support.h"

namespace packer {
namespace {

using ::testing::HasSubstr;
using namespace packer::testing;

TEST(MsiScheme, IsAUriSchemeThatWindowsAndTheBrowsersDoNotOwn) {
    // Near misses of the refused names. "ms" and "msx-app" lack the "ms-" prefix, and "https2" and
    // "mailtox" merely extend a reserved name, so reserved names must be compared whole. "Z" shows
    // that one letter is enough, and "A1" that capitals are accepted.
    for (const char* good :
         {"myapp", "web+demo", "x-demo.v2", "A1", "ms", "msx-app", "https2", "mailtox", "Z"})
        EXPECT_EQ(scheme_problem(good), std::nullopt) << good;
    // Each scheme is paired with a part of the message it must give. The reserved names match in
    // any case and are reported in lower case: "HTTPS" gives "https". The scheme is examined byte
    // by byte, so an accented letter of two UTF-8 bytes is reported by its first byte, \xc3,
    // alone.
    const std::pair<const char*, const char*> bad[] = {
        {"", "must start with a letter"},
        {"1app", "must start with a letter"},
        {"+app", "must start with a letter"},
        {"my app", "holds \" \""},
        {"my_app", "holds \"_\""},
        {"my:app", "holds \":\""},
        {"my\\app", "holds \"\\\""},
        {"caf\xc3\xa9", "holds \"\xc3\""},
        {"http", "is \"http\", which Windows or the browsers handle"},
        {"HTTPS", "is \"https\""},
        {"File", "is \"file\""},
        {"mailto", "is \"mailto\""},
        {"javascript", "is \"javascript\""},
        {"ms-settings", "starts with \"ms-\""},
        {"MS-Store", "starts with \"ms-\""},
        {"clsid", "is \"clsid\""},
        {"Folder", "is \"folder\""},
    };
    for (const auto& [scheme, message] : bad) {
        const std::optional<std::string> problem = scheme_problem(scheme);
        // The test must stop here when a bad scheme is accepted, because the next check
        // dereferences the problem. A message that merely differs lets the remaining schemes run.
        ASSERT_NE(problem, std::nullopt) << scheme;
        EXPECT_THAT(*problem, HasSubstr(message)) << scheme;
    }
}

// The rows of the Registry table, each as root, key, name and value.
using Row = std::tuple<std::string, std::string, std::string, std::string>;

// Turns the tab-separated export of the Registry table into comparable rows. A line holds the
// row's key, root, key path, name, value and component; the first and last are dropped, so a test
// need not know the identifiers the build chose. As a set, the result does not depend on the order
// of the export, and equal rows count once.
std::set<Row> registry_rows(const std::string& export_text) {
    std::set<Row> rows;
    std::istringstream lines(export_text);
    std::string line;
    // Three header lines precede the rows. An export that ends within them gives an empty set.
    for (int header = 0; header < 3 && std::getline(lines, line); ++header) {
    }
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream columns(line);
        for (std::string field; std::getline(columns, field, '\t');) fields.push_back(field);
        // getline yields no field after a final tab, so "a\tb\t" would split into two fields
        // instead of three. Adding the empty one keeps a row with an empty last column at its full
        // width.
        if (!line.empty() && line.back() == '\t') fields.emplace_back();
        if (fields.size() == 6) rows.insert({fields[1], fields[2], fields[3], fields[4]});
    }
    return rows;
}

// One package covers the menu's rules. "Open" is listed second and capitalised, yet its key is
// shell\open and it keeps its own label and arguments; "edit" has no label and shows its verb;
// demo2 lists no verbs and still gets "Open". The whole table is compared, so an unexpected row
// fails as a missing one does.
TEST_F(Msi, ProtocolsAndVerbsAreTheRegistryRowsThatOpenTheLauncher) {
    // The protocol tables come last because in TOML a key that follows a [[msi.protocols]] header
    // belongs to that entry, no longer to [msi].
    write_config(
        with(kMsiKeys, "associations",
             "[{ extension = \"demo\", description = \"Demo document\", verbs = ["
             "{ verb = \"print\", label = \"&Print\", arguments = \"--print --copies=2\" },"
             "{ verb = \"Open\", label = \"Open in Demo\", arguments = \"--view\" },"
             "{ verb = \"edit\" }] },"
             "{ extension = \"demo2\", description = \"Other\" }]") +
        "[[msi.protocols]]\nscheme = \"demo-app\"\ndescription = \"Demo link\"\n"
        "[[msi.protocols]]\nscheme = \"web+demo\"\ndescription = \"Demo web link\"\n");
    RunResult built = msi();
    ASSERT_EQ(built.status, 0) << built.err;
    // Root 2 is HKLM. Windows Installer formats these columns: [\[] stands for a plain "[", and
    // [#LauncherFile] becomes the installed path of that file, while "%1" is left for the shell to
    // replace with the file or link opened.
    const std::set<Row> rows = registry_rows(table("demo.msi", "Registry"));
    // Root 0 is HKCR: HKLM\Software\Classes in a per-machine package.
    const std::set<Row> expected = {
        {"2", "Software\\Acme & Sons [\\[]Tools[\\]]\\Demo App", "InstallFolder", "[INSTALLDIR]"},
        {"0", ".demo", "", "DemoApp.demo"},
        // wixl writes a file type's Content Type empty when none is given.
        {"0", ".demo", "Content Type", ""},
        {"0", "DemoApp.demo", "", "Demo document"},
        {"0", "DemoApp.demo\\DefaultIcon", "", "[#LauncherFile],0"},
        {"0", "DemoApp.demo\\shell\\open", "", "Open in Demo"},
        {"0", "DemoApp.demo\\shell\\open\\command", "", "\"[#LauncherFile]\" --view \"%1\""},
        {"0", "DemoApp.demo\\shell\\print", "", "&Print"},
        {"0", "DemoApp.demo\\shell\\print\\command", "",
         "\"[#LauncherFile]\" --print --copies=2 \"%1\""},
        {"0", "DemoApp.demo\\shell\\edit", "", "edit"},
        {"0", "DemoApp.demo\\shell\\edit\\command", "", "\"[#LauncherFile]\" \"%1\""},
        {"0", ".demo2", "", "DemoApp.demo2"},
        {"0", ".demo2", "Content Type", ""},
        {"0", "DemoApp.demo2", "", "Other"},
        {"0", "DemoApp.demo2\\DefaultIcon", "", "[#LauncherFile],0"},
        {"0", "DemoApp.demo2\\shell\\open", "", "Open"},
        {"0", "DemoApp.demo2\\shell\\open\\command", "", "\"[#LauncherFile]\" \"%1\""},
        {"0", "demo-app", "", "Demo link"},
        {"0", "demo-app", "URL Protocol", ""},
        {"0", "demo-app\\DefaultIcon", "", "[#LauncherFile],0"},
        {"0", "demo-app\\shell\\open\\command", "", "\"[#LauncherFile]\" \"%1\""},
        {"0", "web+demo", "", "Demo web link"},
        {"0", "web+demo", "URL Protocol", ""},
        {"0", "web+demo\\DefaultIcon", "", "[#LauncherFile],0"},
        {"0", "web+demo\\shell\\open\\command", "", "\"[#LauncherFile]\" \"%1\""},
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(Msi, BadProtocolsAndVerbsAreOneLineStatusTwoAndNothingWritten) {
    // Puts the keys into the first protocol entry, index 0 in the messages. A case that needs a
    // second entry carries its own header within the keys.
    const auto protocol = [](const std::string& keys) {
        return kMsiKeys + "[[msi.protocols]]\n" + keys + "\n";
    };
    const auto verbs = [](const std::string& list) {
        return with(kMsiKeys, "associations",
                    "[{ extension = \"demo\", description = \"D\", verbs = " + list + " }]");
    };
    // Each config has one mistake, and the message must name the entry by its index and key. A
    // repeated verb is quoted as written ("Print"), but "OPEN" is reported as "open". The scheme
    // "DemoApp.demo" is a valid URI scheme and is refused only because a file type has that key.
    // In the last case the C++ text a\\tb is an escape that the TOML parser turns into a real tab.
    const std::pair<std::string, const char*> cases[] = {
        {protocol("scheme = \"http\"\ndescription = \"Web\""),
         "app.toml: msi.protocols[0].scheme: is \"http\", which Windows or the browsers handle "
         "themselves"},
        {protocol("scheme = \"ms-demo\"\ndescription = \"D\""),
         "msi.protocols[0].scheme: starts with \"ms-\""},
        {protocol("scheme = \"9demo\"\ndescription = \"D\""),
         "msi.protocols[0].scheme: must start with a letter"},
        {protocol("scheme = \"de mo\"\ndescription = \"D\""),
         "msi.protocols[0].scheme: holds \" \""},
        {protocol("scheme = \"demo\""), "msi.protocols[0].description: is required"},
        {protocol("description = \"D\""), "msi.protocols[0].scheme: is required"},
        {protocol("scheme = \"demo\"\ndescription = \"D\"\nicon = \"x\""),
         "msi.protocols[0]: unknown key \"icon\""},
        {protocol("scheme = \"demo\"\ndescription = \"D\"\n[[msi.protocols]]\nscheme = \"DEMO\"\n"
                  "description = \"E\""),
         "msi.protocols[1].scheme: \"DEMO\" is given twice (in any case)"},
        {protocol("scheme = \"DemoApp.demo\"\ndescription = \"D\""),
         "msi.protocols[0].scheme: is the key of the file type .demo (DemoApp.demo)"},
        {protocol("scheme = \"d$mo\"\ndescription = \"D\""),
         "msi.protocols[0].scheme: holds a \"$\""},
        {kMsiKeys + "protocols = \"demo\"\n", "msi.protocols: must be a list of tables"},
        {verbs("[{ verb = \"pr int\" }]"),
         "msi.associations[0].verbs[0].verb: must be letters, digits, '-' or '_'"},
        {verbs("[{ verb = \"print\", arguments = \"--size=100%\" }]"),
         "msi.associations[0].verbs[0].arguments: holds a \"%\""},
        {verbs("[{ verb = \"print\" }, { verb = \"Print\" }]"),
         "msi.associations[0].verbs[1].verb: \"Print\" is given twice (in any case)"},
        {verbs("[{ verb = \"open\" }, { verb = \"OPEN\" }]"),
         "msi.associations[0].verbs[1].verb: \"open\" is given twice"},
        {verbs("[{ label = \"Print\" }]"), "msi.associations[0].verbs[0].verb: is required"},
        {verbs("[{ verb = \"print\", command = \"x\" }]"),
         "msi.associations[0].verbs[0]: unknown key \"command\""},
        {verbs("[\"print\"]"), "msi.associations[0].verbs[0]: must be a table"},
        {verbs("[{ verb = \"print\", label = \"a\\tb\" }]"),
         "msi.associations[0].verbs[0].label: holds a control character"},
    };
    for (const auto& [keys, message] : cases) {
        SCOPED_TRACE(message);
        // Each pass replaces the config, so no case depends on the one before; the trace above
        // tells which one failed.
        write_config(keys);
        expect_refused({"app.toml"}, message);
    }
}

}  // namespace
}  // namespace packer
