/*
 * Reads the [msi.winget] table into a struct and checks it on the way, so that an unfit value is
 * reported against its config key before any manifest is made from it. The keys are taken one
 * after the other and the first failure ends the reading; helpers judge the identifier and the
 * locale and give back the reason as text, or nothing. An absent table is a success that holds an
 * empty optional, distinct from a failure. The package's name and manufacturer are checked here
 * too, but only when the table is present.
 */
#include "packer/msi/winget_settings.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "packer/msi/msi_table_reader.h"
#include "packer/settings/config_values.h"

namespace packer {
namespace {

// Why `identifier` is not a package identifier (two to eight parts joined
// by dots, each 1 to 32 characters, none a blank or one of \ / : * ? " < >
// |), or nothing.
std::optional<std::string> identifier_problem(const std::string& identifier) {
    const std::string rule =
        "must be Publisher.Name: two to eight parts joined by dots, each 1 to 32 characters, "
        "without blanks or any of \\ / : * ? \" < > |";
    std::size_t parts = 0;
    std::size_t length = 0;
    // The added dot closes the last part, so one branch judges them all: "Acme.Demo" ends two
    // parts, while "Acme..Demo", a trailing dot or an empty text meets a dot at length 0 and is
    // refused.
    for (const char c : identifier + ".") {
        if (c == '.') {
            if (length == 0) return rule;
            ++parts;
            length = 0;
            continue;
        }
        // Every byte of a UTF-8 sequence counts: a conservative bound.
        if (std::isspace(static_cast<unsigned char>(c)) ||
            std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos || ++length > 32)
            return rule;
    }
    if (parts < 2 || parts > 8) return rule;
    return std::nullopt;
}

// Why `locale` is not a language tag as the manifests take one (2 or 3
// letters, then parts of 1 to 8 letters, joined by '-': "en-US"), or nothing.
std::optional<std::string> locale_problem(const std::string& locale) {
    bool good = locale.size() <= 20;
    std::size_t part = 0;
    std::size_t at = 0;
    // A part ends at the next '-' or at the end of the text. "en-US" gives the lengths 2 and 2;
    // "en-" leaves an empty second part and fails, "en-4" fails on the digit, and "english" is too
    // long for a first part.
    while (good) {
        const std::size_t end = std::min(locale.find('-', at), locale.size());
        const std::size_t length = end - at;
        good = part == 0 ? length >= 2 && length <= 3 : length >= 1 && length <= 8;
        for (std::size_t i = at; good && i < end; ++i)
            good = std::isalpha(static_cast<unsigned char>(locale[i])) != 0;
        if (end == locale.size()) break;
        at = end + 1;
        ++part;
    }
    if (good) return std::nullopt;
    return "must be a language tag such as en-US (2 or 3 letters, then parts of 1 to 8 letters, "
           "joined by '-'), at most 20 characters";
}

}  // namespace

Result<std::optional<WingetSettings>> read_winget_settings(const TableReader& msi,
                                                           const std::string& name,
                                                           const std::string& manufacturer) {
    Result<std::optional<TableReader>> table = msi.table("winget");
    if (!table) return table.failure();
    if (!*table) return std::optional<WingetSettings>{};
    const TableReader& reader = **table;
    // Unknown keys are refused before any value is read, so a misspelt optional key is not quietly
    // replaced by its default.
    if (Status known = reader.only_keys(
            {"identifier", "license", "installer_url", "short_description", "locale"});
        !known)
        return known.failure();
    WingetSettings winget;
    Result<std::string> identifier = reader.required_text("identifier", 128);
    if (!identifier) return identifier.failure();
    if (std::optional<std::string> problem = identifier_problem(*identifier))
        return reader.fail("identifier", *problem);
    winget.identifier = *identifier;
    Result<std::string> license = reader.required_text("license", 512);
    if (!license) return license.failure();
    if (license->size() < 3) return reader.fail("license", "must be at least 3 characters long");
    winget.license = *license;
    Result<std::string> url = reader.required_text("installer_url", 2048);
    if (!url) return url.failure();
    if (std::optional<std::string> problem = url_problem(*url))
        return reader.fail("installer_url", *problem);
    winget.installer_url = *url;
    Result<std::optional<std::string>> description = reader.text("short_description", 256);
    if (!description) return description.failure();
    // The package's name stands in for a missing description. The check covers both, and the
    // message tells them apart: a name of "Ab" passes the lower bound of 2 further down but is too
    // short here, so the user learns that the key is needed.
    winget.short_description = description->value_or(name);
    if (winget.short_description.size() < 3)
        return reader.fail("short_description",
                           *description ? "must be at least 3 characters long"
                                        : "is required: msi.name, its default, is shorter than "
                                          "the 3 characters a manifest's description needs");
    Result<std::optional<std::string>> locale = reader.text("locale", 20);
    if (!locale) return locale.failure();
    winget.locale = locale->value_or("en-US");
    if (std::optional<std::string> problem = locale_problem(winget.locale))
        return reader.fail("locale", *problem);
    // The package's own texts, as the manifests bound them.
    if (name.size() < 2 || name.size() > 256)
        return error(msi.file() + ": msi.name: a winget manifest needs 2 to 256 characters");
    // The manufacturer is a key of [msi], outside the table that `reader` covers, so the message
    // is put together by hand with the file's name in front.
    if (manufacturer.size() < 2 || manufacturer.size() > 256)
        return error(msi.file() +
                     ": msi.manufacturer: a winget manifest needs 2 to 256 characters");
    return std::optional<WingetSettings>{std::move(winget)};
}

}  // namespace packer
