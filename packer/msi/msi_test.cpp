// `corvanel msi` through the binary, the package read back with msitools:
// the tables that make the install, the same bytes from the same inputs,
// the files that come out of it, and every bad input refused before
// anything is written. Also the pieces it is built from: versions, GUIDs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

#include "packer/base/test_support.h"
#include "packer/commands/sign_command.h"
#include "packer/msi/msi_ids.h"
#include "packer/msi/msi_settings.h"
#include "packer/msi/msi_test_support.h"
#include "packer/signing/signing_test_support.h"

namespace packer {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace packer::testing;
namespace fs = std::filesystem;

// The tables as msiinfo exports them, with what depends on the launcher
// image's bytes (its size, the product code named by the contents) in
// placeholders.
TEST_F(Msi, TablesThatMakeTheInstallMatchTheGoldenExport) {
    RunResult built = msi();
    ASSERT_EQ(built.status, 0) << built.err;
    std::string tables;
    for (const char* name :
         {"Property", "Directory", "Component", "File", "Registry", "Shortcut", "Upgrade",
          "InstallExecuteSequence", "LaunchCondition", "RemoveFile", "RegLocator", "AppSearch"})
        tables += "== " + std::string(name) + "\n" + table("demo.msi", name);
    // The launcher's size is replaced only where it follows the file name between tabs, so the
    // same digits elsewhere in the export stay as they are and are still compared.
    const std::string size = std::to_string(fs::file_size(path("demo.exe")));
    tables = std::regex_replace(tables, std::regex("\tdemo.exe\t" + size + "\t"),
                                "\tdemo.exe\t@LAUNCHER_SIZE@\t");
    // The pattern takes upper-case hex in braces only, so a product code written in another form
    // stays in the text and fails the comparison.
    tables = std::regex_replace(tables, std::regex("ProductCode\t\\{[0-9A-F-]{36}\\}"),
                                "ProductCode\t@PRODUCT_CODE@");
    const fs::path golden =
        fs::path(CORVANEL_SOURCE_DIR) / "packer" / "msi" / "testdata" / "msi_tables.txt";
    // With the variable set, the golden file is rewritten before it is read back, so the
    // comparison below passes in that run whatever the tables hold. The change to the golden file
    // itself is then what has to be checked.
    if (std::getenv("CORVANEL_UPDATE_GOLDEN")) write_text(golden, tables);
    EXPECT_EQ(tables, text_of(read_file(golden)))
        << "run with CORVANEL_UPDATE_GOLDEN=1 to write the new export after checking it";
}

TEST_F(Msi, SameInputsGiveTheSameBytesWhateverTheFileTimesAndTimeZone) {
    ASSERT_EQ(msi({"app.toml", "--out", "first.msi"}).status, 0);
    // Inputs written again later: other modification times, same bytes.
    write_text(path("runtime/lib/security/java.policy"), "grant {};\n");
    // Thirty hours move the date as well as the time of day, so a file time that reached the
    // package would show even in a field that keeps only the day.
    fs::last_write_time(path("app.jar"),
                        fs::last_write_time(path("app.jar")) + std::chrono::hours(30));
    // Tokyo is nine hours ahead of UTC, so a local time written into the second package would
    // differ from the first. cmp returns 0 only when both files are equal byte for byte.
    RunResult again = msi({"app.toml", "--out", "second.msi"}, "TZ=Asia/Tokyo");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(tool("cmp first.msi second.msi").status, 0);
}

// DOS date and time fields of each file in the package's cabinet.
std::vector<std::pair<std::uint16_t, std::uint16_t>> cabinet_dates(const Bytes& cab) {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> dates;
    // The cabinet header keeps the position of its first file entry at byte 16 and the number of
    // files at byte 28. Entries follow one another without an index, so they have to be walked in
    // order.
    std::uint32_t at = read_u32(cab, 16);
    for (std::uint16_t i = 0; i < read_u16(cab, 28); ++i) {
        dates.emplace_back(read_u16(cab, at + 10), read_u16(cab, at + 12));
        // An entry is 16 fixed bytes and a name ended by a zero byte. For "demo.exe" that is 16 +
        // 8 + 1, so the next entry starts 25 bytes further on.
        at += 16;
        while (cab[at] != 0) ++at;
        ++at;
    }
    return dates;
}

// One setting of the environment and the same moment as the two places show it. The environment
// text is either an assignment or a "-u" that removes the variable, so a value inherited from the
// shell running the tests cannot reach the unset case.
struct TimeCase {
    const char* environment;
    const char* summary_time;  // msiinfo's text, UTC
    // Years since 1980 lie above bit 9, the month in bits 5 to 8 and the day in the low five. 14
    // November 2023 is 43, 11 and 14, which makes 22382; 0x21 is month 1 and day 1 of year 0, that
    // is 1 January 1980.
    std::uint16_t dos_date;
    // Hours lie above bit 11, minutes in bits 5 to 10, and the low five bits count steps of two
    // seconds. 22:13:20 is 22, 13 and 10, which makes 45482; an odd second has no exact form.
    std::uint16_t dos_time;
};

class MsiTimes : public Msi, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(MsiTimes, SummaryAndCabinetDatesComeFromSourceDateEpoch) {
    // DOS fields name no time zone, so the zone is fixed here to make the expected numbers hold on
    // any machine.
    RunResult built = msi({"app.toml"}, std::string(GetParam().environment) + " TZ=UTC");
    ASSERT_EQ(built.status, 0) << built.err;
    const std::string summary = tool("msiinfo suminfo demo.msi").out;
    EXPECT_THAT(summary, HasSubstr(std::string("Created: ") + GetParam().summary_time + "\n"));
    EXPECT_THAT(summary, HasSubstr(std::string("Last saved: ") + GetParam().summary_time + "\n"));
    // The cabinet is a stream inside the package. It is copied out to a file first, because its
    // entries' dates can then be read directly from the bytes.
    ASSERT_EQ(tool("msiinfo extract demo.msi payload.cab > payload.cab").status, 0);
    const auto dates = cabinet_dates(read_file(path("payload.cab")));
    ASSERT_EQ(dates.size(), 7u);  // the launcher and six runtime files
    for (const auto& [date, time] : dates) {
        EXPECT_EQ(date, GetParam().dos_date);
        EXPECT_EQ(time, GetParam().dos_time);
    }
}

// Cabinet dates start in 1980: earlier times are given as its first second.
INSTANTIATE_TEST_SUITE_P(
    Epochs, MsiTimes,
    ::testing::Values(TimeCase{"-u SOURCE_DATE_EPOCH", "Thu Jan  1 00:00:00 1970", 0x21, 0},
                      TimeCase{"SOURCE_DATE_EPOCH=0", "Thu Jan  1 00:00:00 1970", 0x21, 0},
                      TimeCase{"SOURCE_DATE_EPOCH=1700000000", "Tue Nov 14 22:13:20 2023",
                               (43 << 9) | (11 << 5) | 14, (22 << 11) | (13 << 5) | 10}),
    [](const auto& info) {
        // The environment texts hold characters a test name may not have, so names are chosen by
        // position. A row added or moved in the list above needs this line changed with it.
        return std::string(info.index == 0 ? "Unset" : info.index == 1 ? "Zero" : "Late2023");
    });

TEST_F(Msi, ExtractedFilesAreTheLauncherAndTheRuntimeAndTheIconIsTheLaunchersOwn) {
    ASSERT_EQ(msi().status, 0);
    ASSERT_EQ(tool("mkdir out && cd out && msiextract ../demo.msi").status, 0);
    const fs::path installed = path("out/Program Files/Demo App");
    EXPECT_EQ(read_file(installed / "demo.exe"), read_file(path("demo.exe")));
    for (const char* file : {"release", "bin/javaw.exe", "bin/Jli.DLL", "bin/server/jvm.dll",
                             "lib/modules", "lib/security/java.policy"})
        EXPECT_EQ(read_file(installed / "jre" / file), read_file(path("runtime") / file)) << file;
    // Counting the regular files under the whole output folder catches what the comparisons above
    // cannot: a file installed in addition, or one put outside the expected folder. One launcher
    // and six runtime files make seven.
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(path("out")))
        count += entry.is_regular_file();
    EXPECT_EQ(count, 7u);
    // Windows Installer keeps an icon's bytes in a stream named after its row in the Icon table,
    // here launcher.ico. Comparing it with app.ico shows that the icon went in unchanged.
    ASSERT_EQ(tool("msiinfo extract demo.msi Icon.launcher.ico > icon.ico").status, 0);
    EXPECT_EQ(read_file(path("icon.ico")), read_file(path("app.ico")));
}

TEST_F(Msi, ProductCodeChangesWithTheVersionTheContentsAndTheUpgradeCode) {
    // The lambda returns a string, so it cannot use ASSERT, which returns without a value. When
    // nothing matches, the failure is recorded and the result is an empty string.
    const auto product_code = [&](const std::string& out) {
        const std::string properties = table(out, "Property");
        std::smatch found;
        EXPECT_TRUE(std::regex_search(properties, found, std::regex("ProductCode\t(\\S+)")));
        return found[1].str();
    };
    ASSERT_EQ(msi({"app.toml", "--out", "base.msi"}).status, 0);
    const std::string base = product_code("base.msi");
    struct Change {
        const char* what;
        std::string msi;
        bool other_runtime;
    };
    // The contents change has to stay last. Each round rewrites the settings from its own keys, so
    // the changed version and upgrade code do not carry over, but an edited runtime file stays
    // edited and would also affect the rounds after it.
    for (const Change& change :
         {Change{"version", std::regex_replace(kMsiKeys, std::regex("1\\.2\\.3"), "1.2.4"), false},
          Change{"upgrade code", std::regex_replace(kMsiKeys, std::regex("6f1c2a9e"), "7f1c2a9e"),
                 false},
          Change{"contents", kMsiKeys, true}}) {
        write_config(change.msi);
        if (change.other_runtime) write_text(path("runtime/lib/modules"), "other");
        ASSERT_EQ(msi({"app.toml", "--out", "changed.msi"}).status, 0) << change.what;
        EXPECT_NE(product_code("changed.msi"), base) << change.what;
    }
}

struct ArchCase {
    const char* arch;
    const char* summary_template;
    const char* program_files;
    // The Attributes column as exported text. 256 is the flag Windows Installer uses for a 64-bit
    // component; without it the component is treated as 32-bit, whatever folder it goes to.
    const char* component_attributes;
};

class MsiArch : public Msi, public ::testing::WithParamInterface<ArchCase> {};

TEST_P(MsiArch, ArchChoosesProgramFilesAndTheComponentsBits) {
    ASSERT_EQ(msi({"app.toml", "--arch", GetParam().arch}).status, 0);
    EXPECT_THAT(tool("msiinfo suminfo demo.msi").out,
                HasSubstr(std::string("Template: ") + GetParam().summary_template + "\n"));
    // The tabs tie the match to neighbouring columns of one row: the directory's key, its parent
    // and its name. The folder's name appearing in some other row would not satisfy it.
    EXPECT_THAT(table("demo.msi", "Directory"),
                HasSubstr(std::string("INSTALLDIR\t") + GetParam().program_files + "\tDemo App\n"));
    EXPECT_THAT(table("demo.msi", "Component"),
                HasSubstr(std::string("\tINSTALLDIR\t") + GetParam().component_attributes +
                          "\t\tLauncherFile\n"));
}

INSTANTIATE_TEST_SUITE_P(Arches, MsiArch,
                         ::testing::Values(ArchCase{"x86", "Intel;1033", "ProgramFilesFolder", "0"},
                                           ArchCase{"x64", "x64;1033", "ProgramFiles64Folder",
                                                    "256"}),
                         [](const auto& info) { return std::string(info.param.arch); });

// One refused run. The message is only looked for within the error output, so a row may leave out
// the leading file name or the end of the sentence.
struct BadInput {
    const char* what;
    std::string msi;       // the [msi] table's keys
    std::string launcher;  // the launcher's keys before it
    std::vector<std::string> arguments;
    const char* message;
};

class MsiBadInput : public Msi, public ::testing::WithParamInterface<BadInput> {};

TEST_P(MsiBadInput, IsOneLineStatusTwoAndNothingWritten) {
    // A launcher packed without a runtime folder, for the row that hands one to the package. It
    // needs its own settings file, since app.toml is rewritten below with the row's keys.
    write_text(path("no-runtime-dir.toml"), "jar = \"app.jar\"\nout = \"plain.exe\"\n");
    ASSERT_EQ(corvanel({"wrap", "no-runtime-dir.toml"}, dir_).status, 0);
    fs::create_directories(path("empty"));
    write_config(GetParam().msi, GetParam().launcher);
    // Taken after all the setup, so that plain.exe, the empty folder and the settings are already
    // in it. What differs afterwards was written or removed by the run under test.
    const std::set<std::string> before = listing();
    std::vector<std::string> arguments = {"app.toml"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    RunResult result = msi(arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr(GetParam().message));
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(listing(), before);
}


// Rows start from keys that work and change what their name says. Limits are tried one step
// beyond: 256 where 255 is the highest, 65536 where 65535 is. Rows with kNoJar have no launcher to
// pack, so the package then depends on msi.exe, which they leave out or point at an unsuitable
// file.
INSTANTIATE_TEST_SUITE_P(
    Cases, MsiBadInput,
    ::testing::Values(
        BadInput{"no upgrade code",
                 without(kMsiKeys, "upgrade_code"),
                 kLauncherKeys,
                 {},
                 "app.toml: msi.upgrade_code: is required"},
        BadInput{"upgrade code not a GUID",
                 with(kMsiKeys, "upgrade_code", "\"6f1c2a9e-4b7d\""),
                 kLauncherKeys,
                 {},
                 "msi.upgrade_code: must be a GUID"},
        BadInput{"four-part version",
                 with(kMsiKeys, "version", "\"1.2.3.4\""),
                 kLauncherKeys,
                 {},
                 "msi.version: must be major.minor or major.minor.build"},
        BadInput{"major over 255",
                 with(kMsiKeys, "version", "\"256.0.0\""),
                 kLauncherKeys,
                 {},
                 "msi.version: field 1 is 256, over 255"},
        BadInput{"build over 65535",
                 with(kMsiKeys, "version", "\"1.0.65536\""),
                 kLauncherKeys,
                 {},
                 "msi.version: field 3 is 65536, over 65535"},
        BadInput{"no name", without(kMsiKeys, "name"), kLauncherKeys, {}, "msi.name: is required"},
        BadInput{"name no folder can have",
                 with(kMsiKeys, "name", "\"Demo: App\""),
                 kLauncherKeys,
                 {},
                 "msi.name: must be a folder name"},
        BadInput{"text with a dollar",
                 with(kMsiKeys, "manufacturer", "\"Acme $(env.HOME)\""),
                 kLauncherKeys,
                 {},
                 "msi.manufacturer: holds a \"$\", which wixl's preprocessor drops"},
        BadInput{"shortcut not a flag",
                 kMsiKeys + "shortcut = \"yes\"\n",
                 kLauncherKeys,
                 {},
                 "msi.shortcut: must be true or false"},
        BadInput{"unknown key",
                 kMsiKeys + "shortcuts = false\n",
                 kLauncherKeys,
                 {},
                 "msi: unknown key \"shortcuts\""},
        BadInput{"help address not a web page",
                 with(kMsiKeys, "help_url", "\"file:///etc\""),
                 kLauncherKeys,
                 {},
                 "msi.help_url: must be an http:// or https:// address"},
        BadInput{"bad extension",
                 with(kMsiKeys, "associations", "[{ extension = \"d m\", description = \"D\" }]"),
                 kLauncherKeys,
                 {},
                 "msi.associations[0].extension: must be letters"},
        BadInput{"association without description",
                 with(kMsiKeys, "associations", "[{ extension = \"dm\" }]"),
                 kLauncherKeys,
                 {},
                 "msi.associations[0].description: is required"},
        BadInput{"missing runtime folder",
                 with(kMsiKeys, "runtime_dir", "\"gone\""),
                 kLauncherKeys,
                 {},
                 "gone: no such folder"},
        BadInput{"runtime folder without javaw.exe",
                 with(kMsiKeys, "runtime_dir", "\"empty\""),
                 kLauncherKeys,
                 {},
                 "is no Java runtime (no bin/javaw.exe)"},
        BadInput{"a 32-bit runtime for a launcher to pack with runtime_bits 64",
                 kMsiKeys,
                 with(kLauncherKeys, "runtime_bits", "64"),
                 {},
                 "runtime: its release says OS_ARCH=\"x86\": a 32-bit runtime, but "
                 "runtime_bits is 64"},
        BadInput{"no launcher file given", kMsiKeys, kNoJar, {}, "msi.exe: is required"},
        BadInput{"missing launcher file",
                 with(kMsiKeys, "exe", "\"missing.exe\""),
                 kNoJar,
                 {},
                 "missing.exe"},
        BadInput{"launcher that names no runtime folder",
                 with(kMsiKeys, "exe", "\"plain.exe\""),
                 kNoJar,
                 {},
                 "plain.exe: a bundled runtime is installed in the folder the launcher's "
                 "runtime_dir names, and it names none"},
        BadInput{"package onto the launcher",
                 kMsiKeys,
                 kLauncherKeys,
                 {"--out", "demo.exe"},
                 "demo.exe: is also an input"},
        BadInput{"no [msi] table", "", kLauncherKeys, {}, "app.toml: no [msi] table"}),
    [](const ::testing::TestParamInfo<BadInput>& info) {
        // GoogleTest accepts only letters, digits and underscores here, so "no [msi] table"
        // becomes "no__msi__table". Two descriptions must not turn into the same name, because
        // duplicates are refused. The cast is needed as isalnum is undefined for negative values.
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST_F(Msi, MissingToolIsNamedAndNothingIsWritten) {
    ASSERT_EQ(corvanel({"wrap", "app.toml"}, dir_).status, 0);
    // The settings now name the launcher packed above instead of a jar, so the run has no launcher
    // of its own to write and the listing can be compared exactly.
    write_config(with(kMsiKeys, "exe", "\"demo.exe\""), kNoJar);
    const std::set<std::string> before = listing();
    // With a PATH that holds no programs the search for wixl has to fail, even on a machine where
    // it is installed.
    RunResult result = msi({"app.toml"}, "PATH=/nonexistent");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "wixl: not found; install Debian's wixl and msitools packages\n");
    EXPECT_EQ(listing(), before);
}

// `msi --sign` with the real osslsigncode and the signing tests' certificates;
// the signer's scratch files go to a temporary folder of the test's.
class MsiSign : public SigningTest<Msi> {
   protected:
    RunResult signed_msi(const std::vector<std::string>& arguments, const std::string& password) {
        std::string environment = "TZ=UTC TMPDIR=" + shell_quote(path("tmp").string());
        // An empty password means that the variable is removed, not set to an empty text, so one
        // left in the tester's shell has no effect. The "-u" goes in front because env takes its
        // options before the assignments.
        environment = password.empty()
                          ? "-u " + std::string(kPasswordVariable) + " " + environment
                          : environment + " " + kPasswordVariable + "=" + shell_quote(password);
        std::vector<std::string> all = {"app.toml"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return msi(all, environment);
    }
};

struct GoodMsiSigning {
    const char* what;
    std::vector<std::string> options;
    const char* password;
    // A certificate that stands alone is its own trust anchor, so rsa.pem and ec.pem are given for
    // themselves. The issued one is checked against ca.pem, which works only if the chain leads
    // there.
    const char* trusted;  // what osslsigncode verify is given
};

TEST_F(MsiSign, SignedPackageVerifiesAndItsTablesAreTheUnsignedOnes) {
    // The password reaches the signer in two ways, by variable in the first row and by file in the
    // second. The last row gives a whole command instead, in which {in} and {out} stand for the
    // file to sign and the file to produce.
    const GoodMsiSigning cases[] = {
        {"rsa with a description and a url",
         {"--cert", cert_file("rsa.pem"), "--key", cert_file("rsa.key"), "--description",
          "Demo \"App\"", "--url", "https://example.com/app"},
         kRsaPassword,
         "rsa.pem"},
        {"pkcs12 with a password file",
         {"--pkcs12", cert_file("rsa.p12"), "--pass-file", cert_file("bundle-pass.txt")},
         "",
         "rsa.pem"},
        {"ecdsa, sha384",
         {"--cert", cert_file("ec.pem"), "--key", cert_file("ec.key"), "--hash", "sha384"},
         "",
         "ec.pem"},
        {"issued by an authority, with its chain",
         {"--cert", cert_file("leaf-chain.pem"), "--key", cert_file("leaf.key")},
         "",
         "ca.pem"},
        {"an outside signer",
         {"--signer", "osslsigncode sign -certs '" + cert_file("ec.pem") + "' -key '" +
                          cert_file("ec.key") + "' -in {in} -out {out}"},
         "",
         "ec.pem"},
    };
    // The unsigned package is built once, from the same inputs, as the reference for all rows. Its
    // tables are joined in a fixed order, which the signed ones below repeat so that the two texts
    // can be compared.
    ASSERT_EQ(msi({"app.toml", "--out", "plain.msi"}).status, 0);
    const char* tables[] = {"Property", "File",     "Component",
                            "Registry", "Shortcut", "InstallExecuteSequence"};
    std::string plain_tables;
    for (const char* name : tables) plain_tables += table("plain.msi", name);
    for (const GoodMsiSigning& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = {"--out", "signed.msi", "--sign"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        // Every row writes signed.msi again, so a later row also shows that an existing signed
        // package can be replaced.
        RunResult built = signed_msi(arguments, c.password);
        ASSERT_EQ(built.status, 0) << built.err;
        EXPECT_EQ(built.err, "");
        RunResult verified =
            tool("osslsigncode verify -in signed.msi -CAfile " + shell_quote(cert_file(c.trusted)));
        EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
        EXPECT_THAT(verified.out, HasSubstr("Signature verification: ok"));
        // An MSI file carries its signature in a stream of this name. The check on the unsigned
        // package shows that the stream comes from signing and is not there anyway.
        EXPECT_THAT(tool("msiinfo streams signed.msi").out, HasSubstr("DigitalSignature"));
        EXPECT_THAT(tool("msiinfo streams plain.msi").out, Not(HasSubstr("DigitalSignature")));
        std::string signed_tables;
        for (const char* name : tables) signed_tables += table("signed.msi", name);
        EXPECT_EQ(signed_tables, plain_tables);
        // The scratch folder lies inside the test's own folder through TMPDIR, so leftovers such
        // as an unsigned copy would be found here.
        EXPECT_TRUE(fs::is_empty(path("tmp")));
        // Nothing is left beside the package: no staging folder, no scratch file.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.insert(entry.path().filename().string());
        // The whole set is compared, not just searched: a forgotten file fails the test, and so
        // does a missing input or launcher. The names are those of the top level only, so runtime
        // counts once.
        EXPECT_EQ(names, (std::set<std::string>{"app.ico", "app.jar", "app.toml", "demo.exe",
                                                "plain.msi", "runtime", "signed.msi", "tmp"}));
    }
}

// A package is built the same twice, so a signature saved from the first
// signs the second, to the same bytes, without the key.
TEST_F(MsiSign, ASavedSignatureSignsARebuildToTheSameBytes) {
    RunResult first = signed_msi({"--out", "first.msi", "--sign", "--cert", cert_file("ec.pem"),
                                  "--key", cert_file("ec.key"), "--detached-out", "package.sig"},
                                 "");
    ASSERT_EQ(first.status, 0) << first.err;
    // Neither key nor certificate is passed this time; the signature comes from package.sig alone.
    RunResult second =
        signed_msi({"--out", "second.msi", "--sign", "--detached-in", "package.sig"}, "");
    ASSERT_EQ(second.status, 0) << second.err;
    // ECDSA normally draws a random number for each signature, so signing again with the key would
    // give other bytes. Equal files therefore show that the saved signature was put in, and that
    // both unsigned packages were the same.
    EXPECT_EQ(read_file(path("first.msi")), read_file(path("second.msi")));
    // Equal bytes do not prove a valid signature, so the second package is verified as well.
    EXPECT_EQ(tool("osslsigncode verify -in second.msi -CAfile " + shell_quote(cert_file("ec.pem")))
                  .status,
              0);
}

// One refused signing. The password is both passed to the run and looked for in its error text,
// where it must not appear.
struct BadMsiSigning {
    const char* what;
    std::vector<std::string> arguments;
    const char* password;
    const char* message;
};

TEST_F(MsiSign, BadSigningIsOneLineStatusTwoAndNothingWritten) {
    // Shared by the first two rows, which differ only in the password: a wrong one and none at
    // all. Both must end in the same message.
    const std::vector<std::string> rsa = {"--sign", "--cert", cert_file("rsa.pem"), "--key",
                                          cert_file("rsa.key")};
    const BadMsiSigning cases[] = {
        {"a wrong password", rsa, "not the password",
         "demo.msi: osslsigncode cannot sign it: failed to decode private key file"},
        {"no password for a key that needs one", rsa, "",
         "demo.msi: osslsigncode cannot sign it: failed to decode private key file"},
        {"a key that is not the certificate's",
         {"--sign", "--cert", cert_file("rsa.pem"), "--key", cert_file("ec.key")},
         "",
         "demo.msi: osslsigncode cannot sign it: failed to checking the consistency of a private "
         "key"},
        {"a wrong bundle password",
         {"--sign", "--pkcs12", cert_file("rsa.p12")},
         kRsaPassword,
         "rsa.p12: cannot read its certificate: mac verify error"},
        {"signing options without --sign",
         {"--cert", cert_file("ec.pem"), "--key", cert_file("ec.key")},
         "",
         "corvanel: the signing options need --sign"},
        {"--sign without a key",
         {"--sign"},
         "",
         "corvanel: signing needs --cert and --key, --pkcs12, --pkcs11-module with --key, "
         "--signer or --detached-in"},
        {"a package written onto the key",
         {"--sign", "--cert", cert_file("ec.pem"), "--key", cert_file("ec.key"), "--out",
          cert_file("ec.key")},
         "",
         "ec.key: is also an input of the signature; write the output to another file"},
    };
    // A launcher packed earlier: the signing fails after the package is built.
    ASSERT_EQ(corvanel({"wrap", "app.toml"}, dir_).status, 0);
    write_config(with(kMsiKeys, "exe", "\"demo.exe\""), kNoJar);
    const std::set<std::string> before = listing();
    // One row names this key as the output file. Its bytes are kept to show after each row that
    // the key was not overwritten.
    const Bytes key = read_file(cert_file("ec.key"));
    for (const BadMsiSigning& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult failed = signed_msi(c.arguments, c.password);
        EXPECT_EQ(failed.status, 2);
        EXPECT_THAT(failed.err, HasSubstr(c.message));
        EXPECT_EQ(std::count(failed.err.begin(), failed.err.end(), '\n'), 1) << failed.err;
        EXPECT_EQ(failed.out, "");
        // Any text contains the empty string, so without this condition the check would fail for
        // the rows that have no password.
        if (*c.password) {
            EXPECT_THAT(failed.err, Not(HasSubstr(c.password)));
        }
        EXPECT_EQ(listing(), before);
        EXPECT_EQ(read_file(cert_file("ec.key")), key);
    }
}

TEST(MsiVersion, AcceptsTwoOrThreeFieldsWithinTheirLimits) {
    // 255.255.65535 has each field at its limit, and 0.0 shows that zeros and a missing third
    // field are accepted.
    for (const char* good : {"0.0", "1.2", "1.2.3", "255.255.65535", "10.0.0"})
        EXPECT_EQ(msi_version_problem(good), std::nullopt) << good;
    // Besides values one over a limit, these include forms a lenient number parser lets through: a
    // leading plus sign, a trailing space, and empty fields at the start, middle or end.
    for (const char* bad : {"", "1", "1.2.3.4", "256.0", "1.256", "1.2.65536", "1..2", "a.b",
                            "1.2.", ".1.2", "+1.2", "1.2 ", "-1.2", "100000.1"})
        EXPECT_NE(msi_version_problem(bad), std::nullopt) << bad;
}

TEST(MsiGuid, ParsesWithOrWithoutBracesAndWritesUpperCaseWithBraces) {
    const std::optional<Guid> plain = parse_guid("6f1c2a9e-4b7d-4e21-9a0b-3c5d7e9f1a2b");
    // An ASSERT, because the next line reads the value and there would be none if parsing had
    // failed.
    ASSERT_TRUE(plain);
    EXPECT_EQ(guid_text(*plain), "{6F1C2A9E-4B7D-4E21-9A0B-3C5D7E9F1A2B}");
    EXPECT_EQ(parse_guid("{6F1C2A9E-4B7D-4E21-9A0B-3C5D7E9F1A2B}"), plain);
    // In order: a digit too few, a missing hyphen made up for by an extra digit so that the length
    // is still 36, an opening brace without its partner, a letter that is not hex, and nothing at
    // all. The second one would pass a check of the length alone.
    for (const char* bad :
         {"6f1c2a9e-4b7d-4e21-9a0b-3c5d7e9f1a2", "6f1c2a9e4b7d-4e21-9a0b-3c5d7e9f1a2bb",
          "{6f1c2a9e-4b7d-4e21-9a0b-3c5d7e9f1a2b", "6g1c2a9e-4b7d-4e21-9a0b-3c5d7e9f1a2b", ""})
        EXPECT_EQ(parse_guid(bad), std::nullopt) << bad;
}

TEST(MsiGuid, DerivedGuidIsTheNameBasedSha1Guid) {
    // The DNS namespace and a name, as RFC 4122's version 5 computes them.
    const Guid dns = *parse_guid("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    // The 5 that begins the third group is the version, and the 9 that begins the fourth holds the
    // variant bits; both are set over the hash. Package codes derived this way stay the same from
    // build to build, so a different result here would change them.
    EXPECT_EQ(guid_text(derived_guid(dns, "python.org")), "{886313E1-3B8A-5372-9B90-0C9AEE199E5D}");
}

}  // namespace
}  // namespace packer
