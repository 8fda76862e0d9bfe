// `corvanel msi --winget DIR`: the version, installer and default-locale
// manifests of the package just built, validated against the published
// schemas (1.10.0) with Debian's python3-jsonschema and python3-yaml and
// read back: the identifier and texts as written, the package's own codes,
// and the hash of its final bytes (signed ones too).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "packer/commands/sign_command.h"
#include "packer/msi/msi_test_support.h"
#include "packer/signing/signing_test_support.h"

namespace packer {
namespace {

using ::testing::HasSubstr;
using namespace packer::testing;
using Json = nlohmann::json;

// Set by the build to the checkout's root; the validator script and the README are read from
// there, not from a test's own folder.
const fs::path kSource = CORVANEL_SOURCE_DIR;

// The schemas are shared data beside the checkout ("../shared"); a linked
// worktree's checkout is its repository's main one.
fs::path winget_schemas() {
    // The checkout itself stays the root when git fails or prints nothing.
    fs::path root = kSource;
    RunResult common = run("git -C " + shell_quote(kSource.string()) +
                               " rev-parse --path-format=absolute --git-common-dir",
                           kSource);
    // Git prints the shared .git folder and a newline: "/work/app/.git" gives the root
    // "/work/app", also from a linked worktree elsewhere, so the schemas are sought under
    // "/work/shared". Without a newline find returns npos and the whole output is taken.
    if (common.status == 0 && !common.out.empty())
        root = fs::path(common.out.substr(0, common.out.find('\n'))).parent_path();
    return root.parent_path() / "shared" / "winget-schemas" / "v1.10.0";
}

// Goes last in a config, since keys written after the [msi.winget] header belong to it. It leaves
// out short_description and locale, so manifests built with it show the defaults: the package's
// name and en-US.
const std::string kWinget =
    "\n[msi.winget]\nidentifier = \"Acme.DemoApp\"\nlicense = \"MIT\"\n"
    "installer_url = \"https://example.com/demo-1.2.3.msi\"\n";

// Builds on the package fixture with readers for both sides: the manifests through the schema
// validator, the codes and the hash straight from the package file. Comparing the two means that
// no expected code or digest has to be written into a test.
class Winget : public Msi {
   protected:
    // The manifests in `folder` validated and read back, by ManifestType;
    // a schema error fails the test.
    std::map<std::string, Json> validated(const std::string& folder) {
        const fs::path schemas = winget_schemas();
        // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and so do
        // not compile in a function that returns a map.
        EXPECT_TRUE(fs::is_directory(schemas)) << schemas << ": the winget schemas are missing";
        std::string command =
            "/usr/bin/python3 " +
            shell_quote((kSource / "packer/msi/testdata/validate_winget.py").string()) + " " +
            shell_quote(schemas.string());
        std::vector<std::string> names;
        // The files are listed through path() but named to the validator relative to `folder`, so
        // tool() has to run in the folder that path() resolves against.
        for (const auto& entry : fs::directory_iterator(path(folder)))
            names.push_back(entry.path().filename().string());
        // A directory_iterator has no set order; sorting keeps the command the same from run to
        // run.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) command += " " + shell_quote(folder + "/" + name);
        RunResult checked = tool(command);
        EXPECT_EQ(checked.status, 0) << checked.err;
        std::map<std::string, Json> manifests;
        std::istringstream lines(checked.out);
        // The validator must print one JSON document a line. A line that is not JSON makes parse
        // throw, which fails the test as well.
        for (std::string line; std::getline(lines, line);) {
            Json document = Json::parse(line);
            // Two manifests of the same type share a key and the later one replaces the earlier,
            // so a caller that counts the entries also proves that the types differ.
            manifests[document["ManifestType"].get<std::string>()] = document;
        }
        return manifests;
    }

    std::string property(const std::string& package, const std::string& name) {
        std::smatch found;
        // Kept in a named string because `found` holds iterators into it, which must stay valid
        // until the match is copied out below.
        const std::string properties = table(package, "Property");
        if (!std::regex_search(properties, found, std::regex("\n" + name + "\t([^\n]*)\n")))
            return "<none>";
        return found[1].str();
    }

    // sha256sum prints 64 hex digits and then the file's name, so the first 64 characters are the
    // digest. They are raised to capitals because the manifest's hash is compared as text: "9f3a"
    // has to become "9F3A".
    std::string sha256_of(const std::string& file) {
        const std::string sum = tool("sha256sum " + shell_quote(file)).out.substr(0, 64);
        std::string upper;
        for (const char c : sum)
            upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return upper;
    }
};

TEST_F(Winget, ManifestsValidateAndNameThePackageItsCodesAndItsBytes) {
    // `arch` is what goes to --arch, `architecture` what the manifest must say for it.
    struct Case {
        const char* arch;
        const char* architecture;
    };
    for (const Case& c : {Case{"x86", "x86"}, Case{"x64", "x64"}}) {
        SCOPED_TRACE(c.arch);
        // The previous round's folder goes first, so that the exact set of files below can come
        // from this build alone.
        fs::remove_all(path("winget"));
        // The link scheme is added here and must turn up under Protocols; the "demo" extension
        // expected below comes from kMsiKeys.
        write_config(kMsiKeys +
                     "[[msi.protocols]]\nscheme = \"demo-app\"\ndescription = \"Link\"\n" +
                     kWinget);
        RunResult built = msi({"app.toml", "--arch", c.arch, "--winget", "winget"});
        ASSERT_EQ(built.status, 0) << built.err;
        // Comparing whole sets catches a surplus file as well as a missing one, whatever order the
        // folder is read in.
        std::set<std::string> files;
        for (const auto& entry : fs::directory_iterator(path("winget"))) {
            files.insert(entry.path().filename().string());
            // Documents, not programs.
            EXPECT_EQ(fs::status(entry.path()).permissions() & fs::perms::owner_exec,
                      fs::perms::none);
        }
        EXPECT_EQ(files, (std::set<std::string>{"Acme.DemoApp.yaml", "Acme.DemoApp.installer.yaml",
                                                "Acme.DemoApp.locale.en-US.yaml"}));
        std::map<std::string, Json> manifests = validated("winget");
        // An ASSERT, because operator[] on the map would otherwise add an empty document for a
        // missing type and blur the failures that follow.
        ASSERT_EQ(manifests.size(), 3u);
        for (const auto& [type, manifest] : manifests) {
            EXPECT_EQ(manifest["PackageIdentifier"], "Acme.DemoApp") << type;
            EXPECT_EQ(manifest["PackageVersion"], "1.2.3") << type;
            EXPECT_EQ(manifest["ManifestVersion"], "1.10.0") << type;
        }
        EXPECT_EQ(manifests["version"]["DefaultLocale"], "en-US");
        const Json& installer = manifests["installer"];
        EXPECT_EQ(installer["InstallerType"], "msi");
        EXPECT_EQ(installer["Scope"], "machine");
        // The code is read from the built package and not fixed here, so the test holds however a
        // build comes by it.
        EXPECT_EQ(installer["ProductCode"], property("demo.msi", "ProductCode"));
        // The size is asserted before [0] is read, because indexing a const JSON array does not
        // check its bounds; the same goes for Installers below.
        ASSERT_EQ(installer["AppsAndFeaturesEntries"].size(), 1u);
        const Json& entry = installer["AppsAndFeaturesEntries"][0];
        EXPECT_EQ(entry["ProductCode"], property("demo.msi", "ProductCode"));
        EXPECT_EQ(entry["UpgradeCode"], property("demo.msi", "UpgradeCode"));
        EXPECT_EQ(entry["DisplayName"], "Demo App");
        EXPECT_EQ(entry["DisplayVersion"], "1.2.3");
        EXPECT_EQ(installer["FileExtensions"], Json::array({"demo"}));
        EXPECT_EQ(installer["Protocols"], Json::array({"demo-app"}));
        ASSERT_EQ(installer["Installers"].size(), 1u);
        EXPECT_EQ(installer["Installers"][0]["Architecture"], c.architecture);
        EXPECT_EQ(installer["Installers"][0]["InstallerUrl"], "https://example.com/demo-1.2.3.msi");
        // Hashed after the command has ended, so the manifest must carry the digest of the
        // finished file and not of an earlier stage of it.
        EXPECT_EQ(installer["Installers"][0]["InstallerSha256"], sha256_of("demo.msi"));
        const Json& locale = manifests["defaultLocale"];
        EXPECT_EQ(locale["PackageLocale"], "en-US");
        // The ampersand has a meaning in XML and the brackets in MSI's formatted texts; the
        // manifest must show neither of them escaped.
        EXPECT_EQ(locale["Publisher"], "Acme & Sons [Tools]");
        EXPECT_EQ(locale["PackageName"], "Demo App");
        EXPECT_EQ(locale["License"], "MIT");
        // No short_description is set, so this is msi.name, the fallback in read_winget_settings.
        EXPECT_EQ(locale["ShortDescription"], "Demo App");
        EXPECT_EQ(locale["PublisherSupportUrl"], "https://example.com/help");
    }
}

// YAML's own characters in the texts reach the manifests as written.
TEST_F(Winget, TextsWithQuotesBackslashesAndYamlMarksReadBackAsWritten) {
    // Written bare, "#not a comment" would be read as nothing, "key: value" as a mapping, "true"
    // as a boolean and "  spaced  " without its outer blanks. The first text would break a
    // double-quoted value unless its quotes and backslash are escaped.
    const std::string texts[] = {"Acme \"Q\" \\ Sons",
                                 "- not a list",
                                 "#not a comment",
                                 "key: value",
                                 "'single'",
                                 "{flow}",
                                 "&anchor *alias",
                                 "100% sure",
                                 "Caf\xc3\xa9 \xc3\x84rger",
                                 "null",
                                 "true",
                                 "  spaced  "};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // Writes a text as a TOML basic string: a quote or a backslash gets a backslash before it.
        // Other characters go through as they are, which is enough because the texts hold no
        // control characters.
        const auto literal = [](const std::string& value) {
            std::string out = "\"";
            for (const char c : value)
                out += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
            return out + "\"";
        };
        fs::remove_all(path("winget"));
        // msibuild takes a manufacturer that starts with '-' for an option.
        write_config(with(with(kMsiKeys, "manufacturer", literal("M " + text)), "install_folder",
                          "\"Demo\"") +
                     "\n[msi.winget]\nidentifier = \"Acme.DemoApp\"\nlicense = " + literal(text) +
                     "\ninstaller_url = \"https://example.com/a.msi\"\nshort_description = " +
                     literal(text) + "\nlocale = \"de-DE\"\n");
        RunResult built = msi({"app.toml", "--winget", "winget"});
        ASSERT_EQ(built.status, 0) << built.err;
        std::map<std::string, Json> manifests = validated("winget");
        EXPECT_EQ(manifests["defaultLocale"]["Publisher"], "M " + text);
        // License and description carry the bare text, so its first character also opens the YAML
        // value, while the publisher's value opens with "M ". A null or boolean read back would
        // differ from the string and fail here.
        EXPECT_EQ(manifests["defaultLocale"]["License"], text);
        EXPECT_EQ(manifests["defaultLocale"]["ShortDescription"], text);
        EXPECT_EQ(manifests["defaultLocale"]["PackageLocale"], "de-DE");
        EXPECT_EQ(manifests["installer"]["AppsAndFeaturesEntries"][0]["Publisher"], "M " + text);
        // The locale is part of the file's name as well as a field inside it.
        EXPECT_TRUE(fs::is_regular_file(path("winget/Acme.DemoApp.locale.de-DE.yaml")));
    }
}

// The README's installer example, with its files laid out as it names
// them, builds the package and its manifests as written.
TEST_F(Winget, TheReadmesInstallerExampleBuildsAsWritten) {
    std::ifstream in((kSource / "README.md").string());
    const std::string readme((std::istreambuf_iterator<char>(in)), {});
    // Marker and opening fence form one search text, so the example has to follow its marker
    // directly in the README.
    const std::string lead = "<!-- the installer example -->\n```toml\n";
    const std::size_t from = readme.find(lead);
    ASSERT_NE(from, std::string::npos);
    // The search starts past the lead, or it would find the opening fence again.
    const std::size_t to = readme.find("```", from + lead.size());
    ASSERT_NE(to, std::string::npos);
    write_text(path("app.toml"), readme.substr(from + lead.size(), to - from - lead.size()));
    fs::create_directories(path("dist"));
    fs::create_directories(path("build"));
    // The fixture's jar and runtime move to the paths that the example names, so the example
    // itself is used without an edit.
    fs::rename(path("app.jar"), path("dist/app.jar"));
    fs::rename(path("runtime"), path("build/jre"));
    RunResult built = msi({"app.toml", "--winget", "dist/winget"});
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_TRUE(fs::is_regular_file(path("dist/app.exe")));
    std::map<std::string, Json> manifests = validated("dist/winget");
    EXPECT_EQ(manifests["installer"]["FileExtensions"], Json::array({"myd"}));
    EXPECT_EQ(manifests["installer"]["Protocols"], Json::array({"myapp"}));
    EXPECT_EQ(manifests["installer"]["Installers"][0]["InstallerSha256"],
              sha256_of("dist/app.msi"));
    // Part of one exported row, with a tab between columns: the empty Name column means the key's
    // default value, and Windows Installer replaces [#LauncherFile] with the installed file's
    // path.
    EXPECT_THAT(table("dist/app.msi", "Registry"),
                HasSubstr("MyApp.myd\\shell\\print\\command\t\t\"[#LauncherFile]\" --print "
                          "\"%1\""));
}

// Adds signing helpers, such as the certificate files, to the same fixture, so that validated and
// sha256_of serve signed packages too.
class WingetSign : public SigningTest<Winget> {};

// The hash is the signed package's: the bytes a download gets.
TEST_F(WingetSign, TheHashIsTheSignedPackages) {
    write_config(kMsiKeys + kWinget);
    // An unsigned build of the same config, whose hash the manifest must not carry.
    ASSERT_EQ(msi({"app.toml", "--out", "plain.msi"}).status, 0);
    RunResult built = msi({"app.toml", "--winget", "winget", "--sign", "--cert",
                           cert_file("ec.pem"), "--key", cert_file("ec.key")},
                          "-u " + std::string(kPasswordVariable) + " TZ=UTC");
    ASSERT_EQ(built.status, 0) << built.err;
    // Asserted first, since without a signature in the package the hash comparisons would say
    // nothing about signing. An MSI keeps its signature in a stream of this name.
    ASSERT_THAT(tool("msiinfo streams demo.msi").out, HasSubstr("DigitalSignature"));
    std::map<std::string, Json> manifests = validated("winget");
    const Json& sha256 = manifests["installer"]["Installers"][0]["InstallerSha256"];
    EXPECT_EQ(sha256, sha256_of("demo.msi"));
    EXPECT_NE(sha256, sha256_of("plain.msi"));
}

TEST_F(Winget, BadWingetSettingsAreOneLineStatusTwoAndNothingWritten) {
    // Puts `keys` under a [msi.winget] header. `good` holds a valid license and address, so that
    // many cases add just an identifier and the setting they break.
    const auto winget = [](const std::string& keys) {
        return kMsiKeys + "\n[msi.winget]\n" + keys + "\n";
    };
    const std::string good = "license = \"MIT\"\ninstaller_url = \"https://example.com/a.msi\"\n";
    // `message` may be a part of the printed line: the identifier cases leave off the rest of the
    // rule.
    struct Case {
        std::string msi;
        std::vector<std::string> arguments;
        const char* message;
    };
    // A plain file where --winget wants a folder.
    write_text(path("taken"), "a file");
    // Settings are read in a fixed order and the first failure is the one reported, so a case
    // breaks one thing. The identifiers sit just past the limits: one part, nine parts, an empty
    // part between two dots, a part of 33 characters. The name "Ab" meets the rule of 2 to 256
    // characters but not the 3 that a description needs when the name stands in for it. The last
    // case adds `winget` as a text inside [msi], so it is not a table.
    const Case cases[] = {
        {kMsiKeys,
         {"--winget", "winget"},
         "app.toml: msi.winget: is required with --winget (identifier, license, installer_url)"},
        {winget("identifier = \"Acme.Demo\"\n" + good),
         {"--winget", "taken"},
         "taken: is not a folder"},
        {winget("identifier = \"Acme\"\n" + good),
         {"--winget", "winget"},
         "app.toml: msi.winget.identifier: must be Publisher.Name"},
        {winget("identifier = \"Acme.Demo App\"\n" + good),
         {"--winget", "winget"},
         "msi.winget.identifier: must be Publisher.Name"},
        {winget("identifier = \"Acme..Demo\"\n" + good),
         {"--winget", "winget"},
         "msi.winget.identifier: must be Publisher.Name"},
        {winget("identifier = \"Acme/x.Demo\"\n" + good),
         {"--winget", "winget"},
         "msi.winget.identifier: must be Publisher.Name"},
        {winget("identifier = \"A.B.C.D.E.F.G.H.I\"\n" + good),
         {"--winget", "winget"},
         "msi.winget.identifier: must be Publisher.Name"},
        {winget("identifier = \"" + std::string(33, 'a') + ".Demo\"\n" + good),
         {"--winget", "winget"},
         "msi.winget.identifier: must be Publisher.Name"},
        {winget("identifier = \"Acme.Demo\"\ninstaller_url = \"https://example.com/a.msi\""),
         {"--winget", "winget"},
         "msi.winget.license: is required"},
        {winget(
             "identifier = \"Acme.Demo\"\nlicense = \"MI\"\ninstaller_url = \"https://e.com/a\""),
         {"--winget", "winget"},
         "msi.winget.license: must be at least 3 characters long"},
        {winget("identifier = \"Acme.Demo\"\nlicense = \"MIT\"\ninstaller_url = \"ftp://e.com/a\""),
         {"--winget", "winget"},
         "msi.winget.installer_url: must be an http:// or https:// address"},
        {winget("identifier = \"Acme.Demo\"\nlicense = \"MIT\""),
         {"--winget", "winget"},
         "msi.winget.installer_url: is required"},
        {winget("identifier = \"Acme.Demo\"\n" + good + "locale = \"english\""),
         {"--winget", "winget"},
         "msi.winget.locale: must be a language tag such as en-US"},
        {winget("identifier = \"Acme.Demo\"\n" + good + "locale = \"en-4\""),
         {"--winget", "winget"},
         "msi.winget.locale: must be a language tag"},
        {winget("identifier = \"Acme.Demo\"\n" + good + "short_description = \"ab\""),
         {"--winget", "winget"},
         "msi.winget.short_description: must be at least 3 characters long"},
        {with(kMsiKeys, "name", "\"Ab\"") + "\n[msi.winget]\nidentifier = \"Acme.Demo\"\n" + good,
         {"--winget", "winget"},
         "msi.winget.short_description: is required: msi.name, its default, is shorter"},
        {with(kMsiKeys, "manufacturer", "\"A\"") + "\n[msi.winget]\nidentifier = \"Acme.Demo\"\n" +
             good,
         {"--winget", "winget"},
         "msi.manufacturer: a winget manifest needs 2 to 256 characters"},
        {winget("identifier = \"Acme.Demo\"\n" + good + "tags = \"x\""),
         {"--winget", "winget"},
         "msi.winget: unknown key \"tags\""},
        {kMsiKeys + "winget = \"Acme.Demo\"\n",
         {"--winget", "winget"},
         "msi.winget: must be a table ([msi.winget])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        write_config(c.msi);
        std::vector<std::string> arguments = {"app.toml"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        expect_refused(arguments, c.message);
    }
}

}  // namespace
}  // namespace packer
