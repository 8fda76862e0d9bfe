/*
 * Reads the shell verbs of a file association and the URL protocols from the settings, and refuses
 * what could not be registered under its own name. Both readers take a list of tables, check the
 * keys of an entry before its values, and stop at the first failure, so a caller gets a complete
 * list or one message. Names become registry keys, which ignore case, so comparisons use lower
 * case while the results mostly keep the spelling given.
 */
#include "packer/msi/msi_links.h"

#include <cctype>

#include "packer/msi/msi_table_reader.h"

namespace packer {
namespace {

constexpr std::size_t kMaxArguments = 1023;
constexpr std::size_t kMaxScheme = 64;
constexpr std::size_t kMaxVerb = 32;
// Bounds a verb's label and also a protocol's description.
constexpr std::size_t kMaxLabel = 127;

// Schemes that Windows or every browser handles without asking the registry
// (web and file addresses, scripts, data), and the keys of HKCR that the
// shell itself reads (a scheme is a key there too). "ms-*" is refused as
// a prefix: Windows' own settings, store and apps links.
constexpr std::string_view kOwnedSchemes[] = {"about",
                                              "blob",
                                              "data",
                                              "file",
                                              "ftp",
                                              "http",
                                              "https",
                                              "javascript",
                                              "mailto",
                                              "res",
                                              "shell",
                                              "vbscript",
                                              "ws",
                                              "wss",
                                              "appid",
                                              "applications",
                                              "clsid",
                                              "directory",
                                              "drive",
                                              "folder",
                                              "interface",
                                              "mime",
                                              "systemfileassociations",
                                              "typelib"};

// The cast matters: std::tolower is undefined for a negative char, which a UTF-8 byte may be.
std::string lower(std::string_view text) {
    std::string out;
    for (const char c : text) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool is_name_character(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

// Reads one entry without knowing its neighbours; duplicates are left to read_verbs.
Result<ShellVerb> read_verb(const TableReader& entry) {
    if (Status known = entry.only_keys({"verb", "label", "arguments"}); !known)
        return known.failure();
    Result<std::string> verb = entry.required_text("verb", kMaxVerb);
    if (!verb) return verb.failure();
    for (const char c : *verb)
        if (!is_name_character(c))
            return entry.fail("verb",
                              "must be letters, digits, '-' or '_' (it names a registry key)");
    Result<std::optional<std::string>> label = entry.text("label", kMaxLabel);
    if (!label) return label.failure();
    Result<std::optional<std::string>> arguments = entry.text("arguments", kMaxArguments);
    if (!arguments) return arguments.failure();
    // The shell reads %1, %L, %* and the like in a command as the file or
    // the link: a '%' of the settings' own would not reach the application
    // as written.
    if (*arguments && (*arguments)->find('%') != std::string::npos)
        return entry.fail("arguments",
                          "holds a \"%\", which the shell reads as the file or the link");
    // Without a label, "open" in any case is shown as "Open" and another verb as its own name, so
    // "print" gets the label "print". Missing arguments become an empty string.
    return ShellVerb{*verb, label->value_or(lower(*verb) == "open" ? "Open" : *verb),
                     arguments->value_or("")};
}

}  // namespace

// Returns the second half of a sentence, to follow the name of the setting, or nothing when the
// scheme may be used.
std::optional<std::string> scheme_problem(std::string_view scheme) {
    // The empty test comes first because front() needs at least one character.
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme.front())))
        return "must start with a letter (a URI scheme: a letter, then letters, digits, '+', '-' "
               "or '.')";
    for (const char c : scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return "holds \"" + std::string(1, c) +
                   "\" (a URI scheme: a letter, then letters, digits, '+', '-' or '.')";
    // The list above is in lower case and has to stay so: "HTTP" is caught because it is compared
    // as "http".
    const std::string key = lower(scheme);
    // rfind with position 0 tests the start alone: "ms-demo" is refused, "forms-demo" is not.
    if (key.rfind("ms-", 0) == 0)
        return "starts with \"ms-\", which Windows keeps for its own links";
    for (const std::string_view owned : kOwnedSchemes)
        if (key == owned)
            return "is \"" + key + "\", which Windows or the browsers handle themselves";
    return std::nullopt;
}

Result<std::vector<ShellVerb>> read_verbs(const TableReader& association) {
    Result<std::vector<TableReader>> entries =
        association.list("verbs", "{ verb = ..., label = ..., arguments = ... }");
    if (!entries) return entries.failure();
    // The list starts with a plain "open", so an association without verbs still has one, and the
    // first element is "open" throughout.
    std::vector<ShellVerb> verbs{{"open", "Open", ""}};
    bool open_listed = false;
    for (const TableReader& entry : *entries) {
        Result<ShellVerb> verb = read_verb(entry);
        if (!verb) return verb.failure();
        const std::string key = lower(verb->verb);
        // A listed "open" replaces the first element wherever it stands: "print" then "open" gives
        // "open", "print".
        if (key == "open") {
            // The flag is needed because the default is already in the list; a search there would
            // take the first listed "open" for a second one.
            if (open_listed) return entry.fail("verb", "\"open\" is given twice");
            open_listed = true;
            // Settles on lower case even when the settings say "OPEN".
            verb->verb = "open";
            verbs.front() = *verb;
            continue;
        }
        // "Print" after "print" would name the same registry key, so it is refused.
        for (const ShellVerb& earlier : verbs)
            if (lower(earlier.verb) == key)
                return entry.fail("verb", "\"" + verb->verb + "\" is given twice (in any case)");
        verbs.push_back(std::move(*verb));
    }
    return verbs;
}

// Returns the protocols in the order listed, or an empty list when there are none.
Result<std::vector<UrlProtocol>> read_protocols(const TableReader& msi) {
    Result<std::vector<TableReader>> entries =
        msi.list("protocols", "[[msi.protocols]] with scheme = ... and description = ...");
    if (!entries) return entries.failure();
    std::vector<UrlProtocol> protocols;
    for (const TableReader& entry : *entries) {
        if (Status known = entry.only_keys({"scheme", "description"}); !known)
            return known.failure();
        Result<std::string> scheme = entry.required_text("scheme", kMaxScheme);
        if (!scheme) return scheme.failure();
        if (std::optional<std::string> problem = scheme_problem(*scheme))
            return entry.fail("scheme", *problem);
        // Compared in lower case but stored as written: "Demo" followed by "demo" is refused.
        for (const UrlProtocol& earlier : protocols)
            if (lower(earlier.scheme) == lower(*scheme))
                return entry.fail("scheme", "\"" + *scheme + "\" is given twice (in any case)");
        // Unlike a verb's label, this has no default, so an entry without it fails.
        Result<std::string> description = entry.required_text("description", kMaxLabel);
        if (!description) return description.failure();
        protocols.push_back({*scheme, *description});
    }
    return protocols;
}

}  // namespace packer
