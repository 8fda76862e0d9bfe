#include "packer/jar/jar_manifest.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace packer {
namespace {

// A line, with its line end, fills at most java's 512-byte line buffer.
constexpr std::size_t kMaxLine = 512;
constexpr std::size_t kMaxName = 70;

bool equal_nocase(std::string_view left, std::string_view right) {
    return left.size() == right.size() &&
           std::equal(left.begin(), left.end(), right.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

std::string java_stops(std::string_view message) {
    return "; java stops with \"" + std::string(message) + "\"";
}

struct Header {
    std::string name;
    std::string value;
    std::size_t line = 0;  // 1-based, for messages
};

struct Section {
    std::vector<Header> headers;
};

// Splits the text into lines ending in CR LF, LF or CR. What follows the last
// line end is not a line: java's readers drop it.
struct Lines {
    std::vector<std::string_view> lines;
    std::string_view unended;
};

Result<Lines> split_lines(std::string_view text) {
    Lines out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) {
            out.unended = text.substr(at);
            break;
        }
        std::size_t next = end + 1;
        if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
        if (next - at > kMaxLine)
            return error("has a line of " + std::to_string(next - at) + " bytes (line " +
                         std::to_string(out.lines.size() + 1) + "), more than the " +
                         std::to_string(kMaxLine) + " java reads" + java_stops(kJavaCannotOpen) +
                         ": break it into continuation lines that start with a space");
        out.lines.push_back(text.substr(at, end - at));
        at = next;
    }
    return out;
}

bool valid_name(std::string_view name) {
    return !name.empty() && name.size() <= kMaxName &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
           });
}

// Every line is "Name: value" or a continuation that starts with one space;
// an empty line ends a section; each section after the main one starts with
// a Name header.
Result<std::vector<Section>> read_sections(const std::vector<std::string_view>& lines) {
    std::vector<Section> sections(1);
    bool section_open = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::string where = " (line " + std::to_string(i + 1) + ")";
        if (line.empty()) {
            section_open = false;
            continue;
        }
        if (line[0] == ' ') {
            if (!section_open || sections.back().headers.empty())
                return error("starts a section with a continuation line" + where +
                             java_stops(kJavaCorrupt) +
                             ": only a line after a header may start with a space");
            sections.back().headers.back().value += line.substr(1);
            continue;
        }
        const std::size_t colon = line.find(": ");
        if (colon == std::string_view::npos)
            return error("has a line that is not \"Name: value\"" + where +
                         java_stops(kJavaCorrupt) +
                         ": write each header as its name, a colon, one space and the value");
        Header header{std::string(line.substr(0, colon)), std::string(line.substr(colon + 2)),
                      i + 1};
        if (!valid_name(header.name))
            return error("has a header name \"" + header.name + "\"" + where +
                         " that is not 1 to 70 letters, digits, - or _" +
                         java_stops(kJavaCannotOpen) + ": rename it");
        if (!section_open) {
            if (!equal_nocase(header.name, "Name"))
                return error("has a section that does not start with \"Name:\"" + where +
                             java_stops(kJavaCannotOpen) +
                             ": keep the main attributes before the first empty line");
            sections.emplace_back();
            section_open = true;
        }
        sections.back().headers.push_back(std::move(header));
    }
    return sections;
}

// The value of the last header called `name` (any case): java keeps the last.
const Header* last_header(const Section& section, std::string_view name) {
    const Header* found = nullptr;
    for (const Header& header : section.headers)
        if (equal_nocase(header.name, name)) found = &header;
    return found;
}

std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return "";
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

}  // namespace

Result<ManifestMain> read_manifest(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        return error("starts with a byte-order mark, which java reads as part of the first name" +
                     java_stops(kJavaCannotOpen) + ": save it as UTF-8 without a byte-order mark");
    Result<Lines> lines = split_lines(text);
    if (!lines) return lines.failure();
    Result<std::vector<Section>> sections = read_sections(lines->lines);
    if (!sections) return sections.failure();
    ManifestMain main;
    const Section& attributes = sections->front();
    if (const Header* header = last_header(attributes, "Main-Class"))
        main.main_class = trimmed(header->value);
    if (const Header* header = last_header(attributes, "Multi-Release"))
        main.multi_release = equal_nocase(trimmed(header->value), "true");
    if (const Header* header = last_header(attributes, "SplashScreen-Image"))
        main.splash_screen_image = trimmed(header->value);
    main.unended_line = std::string(lines->unended);
    return main;
}

std::string manifest_main_class(std::string_view manifest) {
    Result<ManifestMain> main = read_manifest(manifest);
    return main ? main->main_class : "";
}

}  // namespace packer
