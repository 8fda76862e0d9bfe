// Named config values: what each key stores, and every check that refuses a
// value before anything is written.
#include "packer/settings/config_values.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "packer/base/windows1252.h"

namespace packer {
namespace {

using ::testing::HasSubstr;

// Builds the expected bytes by hand, so the tables don't lean on the encoder they check. An empty
// text gives a single NUL, which is a stored empty value and not the same as an entry that is left
// out.
Bytes stored(const std::string& text) {
    Bytes out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

// One accepted value. `code_page` comes last with a default, so a row names it just when the file
// is UTF-8 (65001).
struct Stored {
    const char* key;
    // The alternative held is part of the case: `splash_timeout` is given both as an integer and
    // as the text "030", and `wait_for_child` as the text "TRUE" instead of a bool.
    ConfigValue value;
    std::optional<Bytes> expected;  // nothing: the entry is left out
    std::uint32_t code_page = 1252;
};

// 42 characters of three bytes each in UTF-8.
const std::string kWide = [] {
    // The 42 characters make 126 bytes, one below the 127 that `message_title` holds. Adding "a"
    // lands exactly on the limit and adding "ab" goes one over, at 128 bytes, though that text has
    // just 44 characters. A check that counted characters would let both through.
    std::string text;
    for (int i = 0; i < 42; ++i) text += "\xe6\x97\xa5";
    return text;
}();

// Repeats a whole piece, which the count constructor of `std::string` can't do for a character of
// several bytes or for a variable such as "%X%". A count of zero gives an empty text.
std::string repeated(const std::string& piece, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += piece;
    return out;
}
// The repeated character is three bytes in UTF-8 but one UTF-16 unit, so this text sits exactly at
// the 245 units of `runtime_dir` while being far longer in bytes. It passes only if paths are
// measured in units.
const std::string kCjk245 = repeated("\xe6\x97\xa5", 245);
// The same contrast for a part of the command line: 32766 units, the most one entry may take, in
// three times as many bytes.
const std::string kCjkLine = repeated("\xe6\x97\xa5", 32766);

// Pins the exact bytes for values that must be accepted, mostly at the edge of a limit. Its
// counterpart below takes many of the same limits one step further and expects a refusal.
TEST(ConfigValues, StoreEachKindAsTheLauncherReadsIt) {
    const Stored cases[] = {
        {"message_title", std::string("My App"), stored("My App")},
        {"message_title", std::string(""), stored("")},
        {"message_title", std::string(127, 't'), stored(std::string(127, 't'))},
        {"message_title", std::string("caf\xc3\xa9 \xe2\x82\xac"), stored("caf\xe9 \x80")},
        {"runtime_dir", std::string(245, 'r'), stored(std::string(245, 'r'))},
        {"app_arguments", std::string(32766, 'a'), stored(std::string(32766, 'a'))},
        {"runtime_options", std::string(32766, 'o'), stored(std::string(32766, 'o'))},
        {"change_dir", true, stored("true")},
        {"change_dir", false, std::nullopt},
        {"wait_for_child", std::string("TRUE"), stored("true")},
        {"private_runtime_copy", std::string("false"), std::nullopt},
        {"splash_timeout", std::int64_t{1}, stored("1")},
        {"splash_timeout", std::int64_t{900}, stored("900")},
        {"splash_timeout", std::string("030"), stored("30")},
        {"download_url", std::string("https://example.test/java"),
         stored("https://example.test/java")},
        {"single_instance", std::string("session"), stored("session")},
        {"single_instance", std::string("global"), stored("global")},
        {"single_instance_name", std::string("Example.Viewer-2 (x86)"),
         stored("Example.Viewer-2 (x86)")},
        {"single_instance_timeout", std::int64_t{10}, stored("10")},
        {"download_url", std::string("HTTP://example.test/"), stored("HTTP://example.test/")},
        // With UTF-8 declared, any character is stored as it came, and the
        // limit counts bytes.
        {"message_title", std::string("Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"),
         stored("Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"), 65001},
        {"message_title", kWide + "a", stored(kWide + "a"), 65001},
        {"splash_window_text", std::string("\xf0\x9f\x98\x80"), stored("\xf0\x9f\x98\x80"), 65001},
        {"change_dir", true, stored("true"), 65001},
        // A path of 245 CJK characters takes 735 bytes and 245 units; a
        // command line's part of three-byte characters all its 98,298 bytes.
        {"runtime_dir", kCjk245, stored(kCjk245), 65001},
        {"app_arguments", kCjkLine, stored(kCjkLine), 65001},
        // The service's settings, each range at both ends.
        {"service", true, stored("true")},
        {"service_name", std::string("Example-Server_2.0 (test)"),
         stored("Example-Server_2.0 (test)")},
        {"service_name", std::string(256, 's'), stored(std::string(256, 's'))},
        {"service_display_name", std::string(256, 'd'), stored(std::string(256, 'd'))},
        {"service_display_name", std::string("Caf\xc3\xa9"), stored("Caf\xc3\xa9"), 65001},
        {"service_description", std::string(1023, 'e'), stored(std::string(1023, 'e'))},
        {"service_start", std::string("auto"), stored("auto")},
        {"service_start", std::string("demand"), stored("demand")},
        {"stop_timeout", std::int64_t{1}, stored("1")},
        {"stop_timeout", std::int64_t{600}, stored("600")},
        {"stop_timeout", std::string("15"), stored("15")},
        {"restart_on_failure", false, std::nullopt},
        {"restart_delay", std::int64_t{1}, stored("1")},
        {"restart_delay", std::int64_t{3600}, stored("3600")},
        {"restarts_per_day", std::int64_t{1}, stored("1")},
        {"restarts_per_day", std::int64_t{10}, stored("10")},
    };
    for (const Stored& c : cases) {
        // Several rows share a key, so the trace narrows a failure to a key; the values printed by
        // the comparison tell the row.
        SCOPED_TRACE(c.key);
        // The entry pointer is dereferenced at once, so a row's key has to be one that the entry
        // table holds.
        Result<std::optional<Bytes>> result =
            encode_entry(*entry_by_key(c.key), c.value, c.code_page);
        // The result may be read only once it is known to hold a value, hence ASSERT here. It
        // leaves the whole test, so the rows after a failing one don't run.
        ASSERT_TRUE(result.ok()) << result.message();
        // Compares optionals, so a missing entry matches only `std::nullopt`; an entry holding
        // just a NUL would fail such a row.
        EXPECT_EQ(*result, c.expected);
    }
}

// One value that must be refused, with the text its error has to contain.
struct Refused {
    const char* key;
    ConfigValue value;
    // Either the message from its key onwards or just a telling fragment, since it is matched as a
    // substring. It also labels the row in a failure.
    const char* message;
    std::uint32_t code_page = 1252;
};

// Each refusal is tied to its reason through the message, so a value turned down by the wrong
// check still fails. That matters where one value could trip several checks, such as a name that
// is both odd and too long.
TEST(ConfigValues, RefuseWhatTheLauncherCannotHold) {
    const Refused cases[] = {
        {"message_title", std::string(128, 't'),
         "message_title: is 128 characters long; at most 127 fit"},
        {"min_version", std::string(128, '1'),
         "min_version: is 128 characters long; at most 127 fit"},
        {"splash_window_text", std::string(128, 'w'), "at most 127 fit"},
        {"runtime_dir", std::string(246, 'r'),
         "runtime_dir: is 246 UTF-16 units long; at most 245 fit"},
        {"app_arguments", std::string(32767, 'a'), "is 32767 UTF-16 units long; at most 32766 fit"},
        {"runtime_options", std::string(32767, 'o'), "at most 32766 fit"},
        {"message_title", std::string("a\0b", 3), "message_title: holds a nul character"},
        {"message_title", std::string("\xe4\xb8\xad"),
         "message_title: character U+4E2D '\xe4\xb8\xad' cannot be stored in windows-1252"},
        {"max_version", std::string("\xc2\x81"), "character U+0081"},
        {"message_title", std::string("\xff"), "message_title: is not valid utf-8 (at byte 0)"},
        {"message_title", std::string("ab\xc3"), "is not valid utf-8 (at byte 2)"},
        {"message_title", std::string("\xed\xa0\x80"), "is not valid utf-8"},  // a surrogate
        {"message_title", std::int64_t{5}, "message_title: must be a text in quotes"},
        {"change_dir", std::string("yes"), "change_dir: must be true or false"},
        {"change_dir", std::int64_t{1}, "change_dir: must be true or false"},
        {"splash_timeout", std::int64_t{0},
         "splash_timeout: must be a whole number of seconds from 1 to 900"},
        {"splash_timeout", std::int64_t{901}, "from 1 to 900"},
        {"splash_timeout", std::int64_t{-5}, "from 1 to 900"},
        {"splash_timeout", std::string("+30"), "from 1 to 900"},
        {"splash_timeout", std::string("30s"), "from 1 to 900"},
        {"splash_timeout", std::string(""), "from 1 to 900"},
        {"single_instance", std::string("yes"),
         "single_instance: must be \"session\" (one per logon session) or \"global\""},
        {"single_instance", true, "must be \"session\""},
        {"single_instance", std::string("Session"), "must be \"session\""},
        {"single_instance_name", std::string("a\\b"),
         "single_instance_name: \"a\\b\" holds '\\', which a file name cannot"},
        {"single_instance_name", std::string("a/b"), "holds '/'"},
        {"single_instance_name", std::string("a:b"), "holds ':'"},
        {"single_instance_name", std::string("a\tb"), "holds a control character"},
        {"single_instance_name", std::string(""), "must not be empty"},
        {"single_instance_name", std::string("app."), "ends in a dot or a blank"},
        {"single_instance_name", std::string("app "), "ends in a dot or a blank"},
        {"single_instance_name", std::string(128, 'n'), "at most 127 fit"},
        {"single_instance_timeout", std::int64_t{0},
         "single_instance_timeout: must be a whole number of seconds from 1 to 900"},
        {"single_instance_timeout", std::int64_t{901}, "from 1 to 900"},
        {"download_url", std::string("ftp://example.test/"),
         "download_url: must be an http:// or https:// address"},
        {"download_url", std::string("file:///C:/Windows/system32/calc.exe"),
         "must be an http:// or https://"},
        {"download_url", std::string("C:\\evil.exe"), "must be an http:// or https://"},
        {"download_url", std::string("https://"), "names no host"},
        {"download_url", std::string("https://a.test/x y"), "no spaces"},
        {"download_url", "https://a.test/" + std::string(1009, 'p'),
         "is 1024 characters long; at most 1023 fit"},
        {"message_title", kWide + "ab",
         "message_title: is 128 bytes long in UTF-8; at most 127 fit", 65001},
        // A path counts UTF-16 units, as Windows counts it, in any script.
        {"runtime_dir", std::string(246, 'r'),
         "runtime_dir: is 246 UTF-16 units long; at most 245 fit (the launcher appends "
         "\\bin\\javaw.exe within a path's 259)",
         65001},
        {"runtime_dir", std::string(245, 'r') + "\xc3\xa9", "is 246 UTF-16 units long", 65001},
        {"runtime_dir", repeated("\xc3\xa9", 246), "is 246 UTF-16 units long", 1252},
        {"working_dir", repeated("\xe6\x97\xa5", 260),
         "working_dir: is 260 UTF-16 units long; at most 259 fit (a path's)", 65001},
        {"runtime_options", std::string(32767, 'o'),
         "runtime_options: is 32767 UTF-16 units long; at most 32766 fit (the runtime's whole "
         "command line takes 32766)",
         65001},
        {"message_title", std::string("\xe9t\xe9"), "message_title: is not valid utf-8 (at byte 0)",
         65001},
        {"message_title", std::string("a\0b", 3), "holds a nul character", 65001},
        {"download_url", std::string("https://\xc3\xa9.test/"), "no spaces, control or non-ascii",
         65001},
        {"service_name", std::string(""), "service_name: is empty"},
        {"service_name", std::string(257, 's'),
         "service_name: is 257 characters long; at most 256 fit"},
        {"service_name", std::string("a/b"),
         "service_name: holds \"/\" that a service name may not: printable ASCII but / and \\"},
        {"service_name", std::string("a\\b"), "holds \"\\\" that a service name may not"},
        {"service_name", std::string("caf\xc3\xa9"), "holds a character that a service name may not",
         65001},
        {"service_name", std::string("tab\there"), "holds a character that"},
        {"service_name", std::string(" lead"), "service_name: starts or ends with a space"},
        {"service_name", std::string("trail "), "starts or ends with a space"},
        {"service_name", std::int64_t{7}, "service_name: must be a text in quotes"},
        {"service_display_name", std::string(257, 'd'), "at most 256 fit"},
        {"service_description", std::string(1024, 'e'), "at most 1023 fit"},
        {"service_start", std::string("Auto"), "service_start: must be \"auto\" or \"demand\""},
        {"service_start", std::string("manual"), "must be \"auto\" or \"demand\""},
        {"service_start", true, "must be \"auto\" or \"demand\""},
        {"stop_timeout", std::int64_t{0},
         "stop_timeout: must be a whole number of seconds from 1 to 600"},
        {"stop_timeout", std::int64_t{601}, "from 1 to 600"},
        {"restart_delay", std::int64_t{0},
         "restart_delay: must be a whole number of seconds from 1 to 3600"},
        {"restart_delay", std::int64_t{3601}, "from 1 to 3600"},
        {"restarts_per_day", std::int64_t{0},
         "restarts_per_day: must be a whole number of restarts from 1 to 10"},
        {"restarts_per_day", std::int64_t{11}, "from 1 to 10"},
        {"restarts_per_day", std::string("3x"), "from 1 to 10"},
    };
    for (const Refused& c : cases) {
        // The message is the label here because keys such as `message_title` and `service_name`
        // recur in many rows.
        SCOPED_TRACE(c.message);
        Result<std::optional<Bytes>> result =
            encode_entry(*entry_by_key(c.key), c.value, c.code_page);
        // Stops before `message()` is asked of a result that succeeded and has no error to tell.
        ASSERT_FALSE(result.ok());
        EXPECT_THAT(result.message(), HasSubstr(c.message));
    }
}

// Goes through both conversions directly, without an entry, so that no length limit or rule of a
// key gets in the way. For example, E9 becomes C3 A9 in UTF-8 and has to come back as E9.
TEST(ConfigValues, EveryWindows1252CharacterSurvivesTheRoundTrip) {
    // The counter is an int because an 8-bit one could not reach 256 and the loop would not end.
    // Zero is left out: it terminates a stored value and so can't be a character in one.
    for (int byte = 1; byte < 256; ++byte) {
        // Windows-1252 assigns no character to these five bytes, so there is nothing to carry
        // through UTF-8 and back. The refusal table holds the matching case, where U+0081 can't be
        // stored. The other 250 values are tried.
        if (byte == 0x81 || byte == 0x8d || byte == 0x8f || byte == 0x90 || byte == 0x9d) continue;
        const std::string one(1, static_cast<char>(byte));
        Result<std::string> back = utf8_to_windows1252(windows1252_to_utf8(one), "key");
        // The byte is printed as a number, since many of these characters would be unreadable in a
        // log.
        ASSERT_TRUE(back.ok()) << byte << ": " << back.message();
        EXPECT_EQ(*back, one) << byte;
    }
}

// One entry as it might be found in a launcher file, by id, with the complete list of warnings it
// should draw.
struct Warned {
    std::uint16_t id;
    // The raw stored bytes, terminator included. Rows about a missing or early NUL spell the bytes
    // out because `stored` would add a correct one.
    Bytes data;
    // Compared whole and in order, so an unexpected extra warning fails the row too. An empty list
    // means that no rule is broken.
    std::vector<std::string> warnings;
    std::uint32_t code_page = 1252;
};

// Checks the reading side, which follows what the launcher makes of a text and is looser than
// encoding. " +30s" passes here as 30 seconds, though "+30" and "30s" are both refused when a
// value is set, and "TrUe" counts as on.
TEST(ConfigValues, StoredEntriesAreHeldToTheirRules) {
    // Bytes 'a', 0, 'b', 0 end at the first NUL, which leaves two bytes behind it. "--5" is
    // reported as 0, not as a negative number. Id 150 shows what is checked without a named rule:
    // a missing NUL is reported, but 5000 characters or a byte that is not valid UTF-8 are not.
    // The same byte E9 in entry 111 is accepted under 1252 and reported at byte 3 under 65001.
    // Ranges differ by entry: 0 is fine for 127 but too low for 137.
    const Warned cases[] = {
        {111, stored(std::string(127, 't')), {}},
        {111, stored(std::string(128, 't')), {"is 128 characters long; at most 127 fit"}},
        {109, stored("TrUe"), {}},
        {109, stored("yes"), {"holds \"yes\", which reads as off; only \"true\" is on"}},
        {109, stored(" true"), {"holds \" true\", which reads as off; only \"true\" is on"}},
        {107, stored(" +30s"), {}},
        {107, stored("0"), {"reads as 0 seconds; the launcher accepts 1 to 900"}},
        {107, stored("901"), {"reads as 901 seconds; the launcher accepts 1 to 900"}},
        {107, stored("--5"), {"reads as 0 seconds; the launcher accepts 1 to 900"}},
        {113, stored("javascript:alert(1)"), {"must be an http:// or https:// address"}},
        {111, Bytes{'a', 'b'}, {"has no terminating nul"}},
        {111, Bytes{'a', 0, 'b', 0}, {"holds 2 bytes after its terminating nul"}},
        {150, Bytes{'x'}, {"has no terminating nul"}},
        {150, stored(std::string(5000, 'x')), {}},
        {111, stored(kWide + "a"), {}, 65001},
        {111, stored(kWide + "ab"), {"is 128 bytes long in UTF-8; at most 127 fit"}, 65001},
        {111,
         stored("caf\xe9"),
         {"is not valid UTF-8, the code page the manifest declares (at byte 3)"},
         65001},
        {111, stored("caf\xe9"), {}},
        {150, stored("\xe9"), {}, 65001},
        {135, stored("600"), {}},
        {135, stored("601"), {"reads as 601 seconds; the launcher accepts 1 to 600"}},
        {137, stored("0"), {"reads as 0 seconds; the launcher accepts 1 to 3600"}},
        {138, stored("11"), {"reads as 11 restarts; the launcher accepts 1 to 10"}},
        {126, stored("255"), {}},
        {126, stored("1"),
         {"reads as 1; the launcher accepts 2 to 255 and otherwise restarts on no status"}},
        {127, stored("0"), {}},
        {127, stored("101"),
         {"reads as 101; the launcher accepts 0 to 100 and otherwise takes the default, 5"}},
        {131, stored("a/b"), {"holds \"/\" that a service name may not: printable ASCII but / and \\"}},
        {131, stored(""), {"is empty"}},
        {134, stored("demand"), {}},
        {134, stored("Demand"), {"holds \"Demand\", which the launcher reads as \"auto\""}},
        {109,
         stored("\xc3\xa9"),
         {"holds \"\xc3\xa9\", which reads as off; only \"true\" is on"},
         65001},
    };
    for (const Warned& c : cases) {
        SCOPED_TRACE(c.id);
        // EXPECT lets the remaining rows run after a mismatch, so one run shows all the rules that
        // changed.
        EXPECT_EQ(entry_warnings(c.id, c.data, c.code_page), c.warnings);
    }
}

// The options and arguments together against the runtime's command line:
// with the fewest units the launcher adds (13 for one of them, 14 for both)
// the line takes at most 32766 units; variables count as the shortest they
// can become.
TEST(ConfigValues, OptionsAndArgumentsThatCannotShareTheCommandLineAreNamed) {
    // The texts are given as stored bytes in `code_page`, not as config values, so E9 alone is a
    // valid character in a 1252 row.
    struct Case {
        // Used as the trace, because the texts themselves run to tens of thousands of characters.
        const char* what;
        std::string options;
        std::string arguments;
        bool expanded;
        std::uint32_t code_page;
        std::string problem;  // its start; "" for none
    };
    // These two sit on either side of the longest name that counts as a variable. With 127
    // characters between the percent signs the whole piece may shrink to nothing.
    const std::string name127 = "%" + std::string(127, 'n') + "%";
    // With 128 characters the piece is taken literally, at 130 units. The row with 252 of them and
    // a one-character argument therefore needs 32760 + 1 + 14 = 32775 units.
    const std::string name128 = "%" + std::string(128, 'n') + "%";
    // The limits follow from the fixed units: 32753 + 13 = 32766 for one text, and 16000 + 16752 +
    // 14 = 32766 for both. A four-byte character takes two units, so 16377 of them make 32754, one
    // too many. Unexpanded, 10000 times "%X%" adds 30000 units and gives 62014; expanded, each
    // counts as zero and the line fits. Each "%%" still leaves one unit: 16377 + 16376 + 14 =
    // 32767.
    const Case cases[] = {
        {"neither", "", "", true, 65001, ""},
        {"options alone, at the limit", std::string(32753, 'o'), "", false, 1252, ""},
        {"options alone, one over", std::string(32754, 'o'), "", false, 1252,
         "runtime_options: the runtime's command line would take at least 32767 UTF-16 units"},
        {"arguments alone, one over", "", std::string(32754, 'a'), false, 1252,
         "app_arguments: the runtime's command line would take at least 32767"},
        {"both at the limit", std::string(16000, 'o'), std::string(16752, 'a'), false, 1252, ""},
        {"both, one over", std::string(16000, 'o'), std::string(16753, 'a'), false, 1252,
         "runtime_options and app_arguments: the runtime's command line would take at least "
         "32767 UTF-16 units with them"},
        {"a character of three bytes is one unit", repeated("\xe6\x97\xa5", 32753), "", false,
         65001, ""},
        {"one of four bytes is two", repeated("\xf0\x9f\x98\x80", 16377), "", false, 65001,
         "runtime_options: the runtime's command line would take at least 32767"},
        {"in Windows-1252 each byte is one", repeated("\xe9", 32754), "", false, 1252,
         "runtime_options: the runtime's command line would take at least 32767"},
        {"variables may become short", std::string(16000, 'o') + repeated("%X%", 10000),
         std::string(16000, 'a'), true, 1252, ""},
        {"unless the file keeps them as written", std::string(16000, 'o') + repeated("%X%", 10000),
         std::string(16000, 'a'), false, 1252,
         "runtime_options and app_arguments: the runtime's command line would take at least "
         "62014 UTF-16 units"},
        {"%% is one %", repeated("%%", 16377), std::string(16376, 'a'), true, 1252,
         "runtime_options and app_arguments: the runtime's command line would take at least "
         "32767"},
        {"a name of 127 bytes may go", repeated(name127, 252), "a", true, 1252, ""},
        {"one of 128 stays as written", repeated(name128, 252), "a", true, 1252,
         "runtime_options and app_arguments: the runtime's command line would take at least "
         "32775"},
        {"a % with no second one stays", "%" + std::string(32753, 'x'), "", true, 1252,
         "runtime_options: the runtime's command line would take at least 32767"},
        {"text between variables counts", "%A%" + std::string(32754, 'x') + "%B%", "", true,
         1252, "runtime_options: the runtime's command line would take at least 32767"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::string> problem =
            command_line_problem(c.options, c.arguments, c.code_page, c.expanded);
        // An empty `problem` demands no answer at all. It needs its own branch because any text
        // starts with an empty one, so the prefix check below would prove nothing.
        if (c.problem.empty()) {
            EXPECT_EQ(problem, std::nullopt);
        } else {
            EXPECT_TRUE(problem.has_value());
            // Skips just this row, where ASSERT would end the test, and keeps the empty optional
            // from being dereferenced below.
            if (!problem) continue;
            // Anchored at the start to pin which settings are blamed. As a substring,
            // "app_arguments: ..." would also be found in a message that names both settings.
            EXPECT_THAT(*problem, ::testing::StartsWith(c.problem));
            // The row texts stop at or before the computed length, so the stated limit is checked
            // here once for all of them.
            EXPECT_THAT(*problem, HasSubstr("; at most 32766 fit"));
        }
    }
}

}  // namespace
}  // namespace packer
