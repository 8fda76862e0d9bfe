/*
 * Turns a launcher's resource tree into report nodes for `show` and lists of problems for `check`.
 * describe_resources runs it all: for each resource kind_of picks the first row of kKinds that
 * takes it, the row's check yields problems, and its describe builds a node. After that each row
 * may check the tree as a whole and has its nodes framed, in table order. The table therefore
 * decides both which row wins and the order of the report. Nothing is kept between calls; checks
 * that compare several resources are handed the whole tree.
 */
#include "packer/inspect/resource_kinds.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "packer/base/windows1252.h"
#include "packer/resources/ico_file.h"
#include "packer/resources/manifest.h"
#include "packer/resources/resource_reader.h"
#include "packer/resources/splash_image.h"
#include "packer/resources/splash_scales.h"
#include "packer/resources/version_resource.h"
#include "packer/settings/config_values.h"

namespace packer {
namespace {

using Shape = Node::Shape;

// Two lower-case digits a byte with nothing between them, so 'a' and a NUL give "6100". The third
// character of the buffer is for snprintf's terminator.
std::string hex_bytes(ByteView data) {
    std::string out;
    char pair[3];
    for (const std::uint8_t byte : data) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        out += pair;
    }
    return out;
}

// `format` must hold exactly one %s, with the width in it. The result is cut at 63 characters,
// which the short ids and names passed here are meant to stay under.
std::string padded(const char* format, const std::string& value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value.c_str());
    return text;
}

// The bytes before the first NUL.
std::string stored_text(ByteView data) {
    // Without a NUL the whole data is the text, so a missing terminator loses nothing here.
    return std::string(data.begin(), std::find(data.begin(), data.end(), std::uint8_t{0}));
}

// Configuration entries (RT_RCDATA).

std::string entry_name(std::uint16_t id) {
    // An id that the entry table does not know is still listed, under the name "raw".
    const EntryInfo* info = entry_by_id(id);
    return info ? std::string(info->name) : "raw";
}

// The messages have no subject of their own ("is stored under ..."), because describe_resources
// puts entry_subject in front while describe_entry prints them beneath the entry itself.
Problems check_entry(const ResourceKey& key, ByteView data, const ResourceTree& tree) {
    Problems problems = entry_warnings(key.id, data, text_code_page(tree));
    if (key.language != rt::kLanguage)
        problems.push_back("is stored under language " + std::to_string(key.language) +
                           ", so the launcher never finds it (it looks under 0x400)");
    return problems;
}

// Gives, for an id the table does not know, "entry 900 (raw)"; the problem's text follows after a
// space.
std::string entry_subject(const ResourceKey& key) {
    return "entry " + std::to_string(key.id) + " (" + entry_name(key.id) + ")";
}

// The value stops at the first NUL, but the hex shows every byte, so data after the terminator
// stays visible in the report.
Node describe_entry(const ResourceKey& key, ByteView data, const Problems& problems,
                    const ResourceTree& tree) {
    const std::string name = entry_name(key.id);
    // The bytes mean nothing without the page the manifest implies: e9 is "é" under Windows-1252
    // but no complete character in UTF-8.
    const std::string value = decode_from_code_page(stored_text(data), text_code_page(tree));
    Node warnings = framed("warnings", Shape::kList, {}, {});
    for (const std::string& problem : problems)
        warnings.children.push_back(fact("", problem, "          warning: " + problem + "\n"));
    // The order of the facts is also the order of their text: id and name in columns, then the
    // quoted value, which ends the line. The warnings have to come after the value, as each is a
    // line of its own.
    return object("",
                  {fact("id", key.id, padded("    %5s ", std::to_string(key.id))),
                   fact("name", name, padded("%-26s ", name)), fact("language", key.language),
                   fact("value", value, json_quoted(value) + "\n"), fact("hex", hex_bytes(data)),
                   fact("size", data.size()), std::move(warnings)});
}

// Icon images (RT_ICON) and the group that lists them (RT_GROUP_ICON).

std::optional<std::pair<std::uint32_t, std::uint32_t>> icon_size(ByteView data) {
    // The eight bytes that open every PNG file; an icon image may be a whole PNG instead of a
    // bitmap.
    static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 24 bytes cover the signature (8), the first chunk's length and type (8), and its width at 16
    // and height at 20. The size test must come first, or the comparison and the reads could run
    // past short data.
    if (data.size() >= 24 && std::equal(std::begin(kPng), std::end(kPng), data.begin())) {
        // PNG stores numbers with the high byte first, unlike the bitmap header below. Each of the
        // upper bytes is widened to 32 unsigned bits before the shift, so a byte of 0x80 or more
        // cannot overflow a signed int.
        const auto big_endian = [&](std::size_t at) {
            return std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 |
                   std::uint32_t{data[at + 2]} << 8 | data[at + 3];
        };
        return std::pair{big_endian(16), big_endian(20)};
    }
    // A bitmap icon's header counts the mask in its height.
    if (data.size() >= 40 && read_u32(data, 0) == 40)
        return std::pair{read_u32(data, 4), static_cast<std::uint32_t>(read_i32(data, 8) / 2)};
    // Neither form was recognised; describe_icon then leaves out width and height.
    return std::nullopt;
}

// Builds a piece of the icons' line such as " 3 (32 x 32, 744 bytes)", or " 3 (744 bytes)" when
// the size is not known. It ends without a newline because the next icon or group goes on in the
// same line.
Node describe_icon(const ResourceKey& key, ByteView data, const Problems&, const ResourceTree&) {
    std::vector<Node> facts = {fact("id", key.id, " " + std::to_string(key.id) + " (")};
    if (auto size = icon_size(data)) {
        facts.push_back(fact("width", size->first, std::to_string(size->first) + " x "));
        facts.push_back(fact("height", size->second, std::to_string(size->second) + ", "));
    }
    facts.push_back(fact("size", data.size(), std::to_string(data.size()) + " bytes)"));
    return object("", std::move(facts));
}

// The messages name the group themselves, since this kind has no `subject` in the table to be put
// in front.
Problems check_icon_group(const ResourceKey& key, ByteView data, const ResourceTree& tree) {
    const std::string group = "icon group " + std::to_string(key.id);
    std::optional<std::vector<GroupMember>> members = parse_group_icon(data);
    if (!members) return {group + " is malformed"};
    Problems problems;
    // Icons are looked up under the group's own language, so one stored only under another
    // language counts as missing.
    for (const GroupMember& member : *members)
        if (!tree.find(rt::kIcon, member.icon_id, key.language))
            problems.push_back(group + " names icon " + std::to_string(member.icon_id) +
                               ", which is missing");
    return problems;
}

Node describe_icon_group(const ResourceKey& key, ByteView data, const Problems&,
                         const ResourceTree&) {
    // A malformed group gives an empty list here; check_icon_group has already reported it.
    Node members = framed("members", Shape::kList, {}, {});
    for (const GroupMember& member : parse_group_icon(data).value_or(std::vector<GroupMember>{}))
        members.children.push_back(
            object("",
                   {fact("icon_id", member.icon_id), fact("width", member.width),
                    fact("height", member.height), fact("bit_count", member.bit_count),
                    fact("size", member.size)},
                   " " + std::to_string(member.icon_id)));
    // Goes on from the icons' text, as in "; group 1 of 1 2 3", each member adding its own number.
    return object("", {fact("id", key.id), std::move(members)},
                  "; group " + std::to_string(key.id) + " of");
}

// The splash bitmap (RT_BITMAP 106).

// "the splash bitmap (106)", "the splash bitmap at 150 % (150)".
std::string splash_name(std::uint16_t id) {
    // An id that is no known scale gives a null here, and the name then carries the id alone.
    const SplashScale* scale = splash_scale_by_id(id);
    const std::string at =
        scale && scale->percent != kBaseSplash.percent ? " at " + std::to_string(scale->percent) + " %"
                                                       : "";
    return "the splash bitmap" + at + " (" + std::to_string(id) + ")";
}

// Shared by all splash rows, which is why the message takes its name from the resource's id.
Problems check_splash(const ResourceKey& key, ByteView data, const ResourceTree&) {
    if (read_dib_info(data)) return {};
    return {splash_name(key.id) + " is not a readable bitmap"};
}

// Empty both when the bitmap is absent and when it cannot be read; a caller that must tell the two
// apart asks the tree as well.
std::optional<DibInfo> stored_splash(const ResourceTree& tree, std::uint16_t id) {
    const Bytes* data = tree.find(rt::kBitmap, id);
    return data ? read_dib_info(*data) : std::nullopt;
}

// An image for another scale is measured against the 100 % one: shown in
// its place, it should be that picture, larger. The same size as another
// stored image is one scale stored twice; a shape that differs by more
// than the rounding of one pixel is another picture.
template <std::uint16_t kBitmapId>
Problems check_scaled_splash(const ResourceTree& tree) {
    // Runs for every tree, so an image that is not there is the normal case and no problem. The id
    // is a template argument because the table's check_tree is given only the tree.
    if (!tree.find(rt::kBitmap, kBitmapId)) return {};
    const std::string name = splash_name(kBitmapId);
    const std::optional<DibInfo> base = stored_splash(tree, kBaseSplash.id);
    if (!tree.find(rt::kBitmap, kBaseSplash.id))
        return {name + " has no splash at 100 % (" + std::to_string(kBaseSplash.id) +
                ") beside it, so it is never shown"};
    const std::optional<DibInfo> image = stored_splash(tree, kBitmapId);
    // An unreadable bitmap, this one or the 100 % one, was already reported by check_splash, and
    // there are no sizes to compare.
    if (!image || !base) return {};
    Problems problems;
    // 64 bits, so that the products below cannot overflow. The height's sign only tells which row
    // comes first, so it is dropped.
    const std::int64_t width = image->width, height = std::abs(image->height);
    // The shape test below multiplies instead of dividing, so nothing is rounded. With a base of
    // 400 x 301, an image of 600 x 452 gives |452 * 400 - 301 * 600| = 200, within 400, and
    // passes; 600 x 453 gives 600 and is reported.
    const std::int64_t base_width = base->width, base_height = std::abs(base->height);
    for (const SplashScale& other : kSplashScales) {
        // Stops at its own row, so only scales listed earlier are compared. Two equal images are
        // thus reported once, by the later one, and an image is never compared with itself.
        if (other.id == kBitmapId) break;
        const std::optional<DibInfo> earlier = stored_splash(tree, other.id);
        if (earlier && earlier->width == width && std::abs(earlier->height) == height)
            problems.push_back(name + " is " + std::to_string(width) + " x " +
                               std::to_string(height) + ", the size of " + splash_name(other.id) +
                               ": one scale stored twice");
    }
    // The height the 100 % shape gives at this width, within one pixel.
    if (std::abs(height * base_width - base_height * width) > base_width)
        problems.push_back(name + " is " + std::to_string(width) + " x " + std::to_string(height) +
                           ", not the shape of " + splash_name(kBaseSplash.id) + " (" +
                           std::to_string(base_width) + " x " + std::to_string(base_height) +
                           "): it is shown stretched where the launcher scales it");
    return problems;
}

// The splash entry turns the splash on; it needs its bitmap and time-out.
Problems check_splash_is_whole(const ResourceTree& tree) {
    const Bytes* splash_flag = tree.find(rt::kRcData, kSplashEntry);
    // With the entry absent or off, a missing bitmap or time-out does no harm and nothing is
    // reported.
    if (!splash_flag || !flag_is_on(stored_text(*splash_flag))) return {};
    // Both parts are looked for even when the first is missing, so one run names everything to
    // add.
    Problems problems;
    if (!tree.find(rt::kBitmap, kSplashBitmapId))
        problems.push_back("the splash is on (104) but there is no splash bitmap (106)");
    if (!tree.find(rt::kRcData, kSplashTimeoutEntry))
        problems.push_back("the splash is on (104) but there is no splash timeout (107)");
    return problems;
}

Node describe_splash(const ResourceKey&, ByteView data, const Problems&, const ResourceTree&) {
    const std::string size = std::to_string(data.size()) + " bytes";
    const std::optional<DibInfo> info = read_dib_info(data);
    // Keeps the size in the report, and puts "unreadable" after it in the text.
    if (!info) return object("", {fact("size", data.size(), size)}, " ", ", unreadable");
    // A bitmap stored from the top row down has a negative height; the report shows the size as
    // seen.
    const std::int32_t height = std::abs(info->height);
    return object(
        "",
        {fact("width", info->width, std::to_string(info->width) + " x "),
         fact("height", height, std::to_string(height) + ", "),
         fact("bit_count", info->bit_count, std::to_string(info->bit_count) + " bits per pixel, "),
         fact("size", data.size(), size)},
        " ");
}

// An image for another scale, on a line of its own when it is there.
Node describe_scaled_splash(const ResourceKey& key, ByteView data, const Problems& problems,
                            const ResourceTree& tree) {
    // Takes over the base splash's facts, including its "unreadable" form, and only adds the scale
    // to them.
    Node node = describe_splash(key, data, problems, tree);
    // The pointer is used without a test, so a table row may use this function only with an id
    // that splash_scale_by_id knows.
    const std::uint16_t percent = splash_scale_by_id(key.id)->percent;
    node.children.insert(node.children.begin(),
                         {fact("id", key.id), fact("scale", percent)});
    // The rows for other scales have no frame, so the label is written here and an image that is
    // absent leaves no line. The text begins "  splash 150 %: 600 x 450, ".
    node.text = "  splash " + std::to_string(percent) + " %:" + node.text;
    // Appended and not assigned, so that ", unreadable" stays in front of the line's end.
    node.text_after += "\n";
    return node;
}

// A resource that cannot be read: its size alone.
Node unreadable(ByteView data) {
    return object("", {fact("size", data.size(), " " + std::to_string(data.size()) + " bytes")}, "",
                  ", unreadable");
}

// The manifest (RT_MANIFEST 1): well-formed, and what it sets.

Problems check_manifest(const ResourceKey&, ByteView data, const ResourceTree&) {
    // Uses the same reader and name as describe_manifest, so a manifest shown as unreadable is
    // also one that is warned about. The message already begins with the name given here.
    Result<ManifestSettings> settings = read_manifest(data, "the manifest (24)");
    if (!settings) return {settings.message()};
    return {};
}

Node describe_manifest(const ResourceKey&, ByteView data, const Problems&, const ResourceTree&) {
    Result<ManifestSettings> read = read_manifest(data, "the manifest (24)");
    if (!read) return unreadable(data);
    const ManifestSettings& settings = *read;
    // Only the text says "none"; the fact's value stays empty, so a program reading the JSON can
    // tell an unset value from a real one.
    const auto or_none = [](const std::string& value) { return value.empty() ? "none" : value; };
    std::vector<Node> systems;
    // Builds " Windows 7, Windows 8": a space before the first name and a comma before each later
    // one.
    for (std::size_t i = 0; i < settings.supported_os.size(); ++i) {
        const std::string name = supported_os_name(settings.supported_os[i]);
        systems.push_back(fact("", name, (i ? ", " : " ") + name));
    }
    return object(
        "",
        {fact("execution_level", settings.execution_level,
              " execution level " + or_none(settings.execution_level)),
         fact("ui_access", settings.ui_access),
         framed("supported_os", Shape::kList, {"; supports", " none", "", ""}, std::move(systems)),
         fact("active_code_page", settings.active_code_page,
              "; code page " + or_none(settings.active_code_page)),
         fact("dpi_aware", settings.dpi_aware, "; dpi aware " + or_none(settings.dpi_aware)),
         fact("dpi_awareness", settings.dpi_awareness,
              settings.dpi_awareness.empty() ? "" : " (" + settings.dpi_awareness + ")"),
         fact("size", data.size(), "; " + std::to_string(data.size()) + " bytes")});
}

// The version information (RT_VERSION 1).

Problems check_version(const ResourceKey&, ByteView data, const ResourceTree&) {
    // A success yields no problem even if strings are missing; only a structure that cannot be
    // read is reported.
    Result<VersionInfo> info = read_version_resource(data);
    if (!info) return {"the version information (16) is malformed: " + info.message()};
    return {};
}

Node describe_version(const ResourceKey&, ByteView data, const Problems&, const ResourceTree&) {
    Result<VersionInfo> info = read_version_resource(data);
    if (!info) return unreadable(data);
    Node strings = object("strings", {}, "", "");
    // Each string starts its own line, with the newline in front, because the row's frame supplies
    // the one that ends the block.
    for (const auto& [name, value] : info->strings)
        strings.children.push_back(fact(name, value, "\n    " + name + " " + json_quoted(value)));
    // The number holds the language in its low half, but the string table's name begins with it.
    // Swapping the halves turns 0x04B00409 into "040904B0", so the two can be compared at a
    // glance. front() relies on a successful read giving at least one translation.
    char translation[16];
    std::snprintf(translation, sizeof translation, "%04X%04X", info->translations.front() & 0xFFFF,
                  info->translations.front() >> 16);
    return object("",
                  {fact("file_version", version_text(info->file_version),
                        " file " + version_text(info->file_version)),
                   fact("product_version", version_text(info->product_version),
                        ", product " + version_text(info->product_version)),
                   fact("string_table", info->table, ", strings " + info->table),
                   fact("translation", translation, ", translation " + std::string(translation)),
                   std::move(strings)});
}

// Any other resource: named, not read.

Node describe_other(const ResourceKey& key, ByteView, const Problems&, const ResourceTree&) {
    // Only the key is told, so data of an unknown format can neither fail nor raise a warning
    // here.
    return object("", {fact("type", key.type), fact("id", key.id), fact("language", key.language)},
                  "  other resource: " + describe(key) + "\n");
}

// The order matters in three ways: the first row that takes a resource wins, the report follows
// the rows, and the icon groups must stay right behind the icons whose line they finish. The row
// without a type takes everything and has to stay last. Leaving out `check` or `check_tree` skips
// that step, while `describe` is called for each resource and must be set.
const ResourceKind kKinds[] = {
    {.type = rt::kRcData,
     .member = "entries",
     .frame = {"  entries:", " none", "\n", ""},
     .check = check_entry,
     .subject = entry_subject,
     .describe = describe_entry},
    {.type = rt::kIcon,
     .member = "icons",
     .frame = {"  icons:", " none", "", ""},
     .describe = describe_icon},
    // Continues the icons' line.
    {.type = rt::kGroupIcon,
     .member = "icon_groups",
     .frame = {"", "", "", "\n"},
     .check = check_icon_group,
     .describe = describe_icon_group},
    {.type = rt::kBitmap,
     .id = kSplashBitmapId,
     .default_language_only = true,
     .member = "splash",
     .shape = Shape::kOptional,
     .frame = {"  splash:", " none", "", "\n"},
     .check = check_splash,
     .check_tree = check_splash_is_whole,
     .describe = describe_splash},
    {.type = rt::kBitmap,
     .id = SPLASH_BITMAP_150,
     .default_language_only = true,
     .member = "splash_150",
     .shape = Shape::kOptional,
     .check = check_splash,
     .check_tree = check_scaled_splash<SPLASH_BITMAP_150>,
     .describe = describe_scaled_splash},
    {.type = rt::kBitmap,
     .id = SPLASH_BITMAP_200,
     .default_language_only = true,
     .member = "splash_200",
     .shape = Shape::kOptional,
     .check = check_splash,
     .check_tree = check_scaled_splash<SPLASH_BITMAP_200>,
     .describe = describe_scaled_splash},
    {.type = rt::kManifest,
     .id = kManifestId,
     .default_language_only = true,
     .member = "manifest",
     .shape = Shape::kOptional,
     .frame = {"  manifest:", " none", "", "\n"},
     .check = check_manifest,
     .describe = describe_manifest},
    {.type = rt::kVersion,
     .id = kVersionId,
     .default_language_only = true,
     .member = "version",
     .shape = Shape::kOptional,
     .frame = {"  version:", " none", "", "\n"},
     .check = check_version,
     .describe = describe_version},
    {.member = "other_resources", .describe = describe_other},
};

bool takes(const ResourceKind& kind, const ResourceKey& key) {
    // A missing type or id matches anything. A resource with a known type but another id or
    // language falls through: a splash bitmap under language 1033 is listed among the other
    // resources, and check_splash never sees it.
    if (!kind.type) return true;
    return *kind.type == key.type && (!kind.id || *kind.id == key.id) &&
           (!kind.default_language_only || key.language == rt::kLanguage);
}

}  // namespace

std::span<const ResourceKind> resource_kinds() { return kKinds; }

// Returns a reference into kKinds itself, which describe_resources needs in order to work out the
// row's index.
const ResourceKind& kind_of(const ResourceKey& key) {
    for (const ResourceKind& kind : kKinds)
        if (takes(kind, key)) return kind;
    // Not reached while the last row takes everything; it gives the function a result on every
    // path.
    return kKinds[std::size(kKinds) - 1];
}

ResourceFindings describe_resources(const ResourceTree& tree) {
    // One list for each row, so the report groups resources by kind in table order, however the
    // tree orders them.
    std::vector<std::vector<Node>> items(std::size(kKinds));
    ResourceFindings findings;
    for (const auto& [key, data] : tree.resources()) {
        const ResourceKind& kind = kind_of(key);
        const Problems problems = kind.check ? kind.check(key, data, tree) : Problems{};
        // A kind with a `subject` has its problems told in two places: here with the subject in
        // front, and under the item through describe. For other kinds the message is complete and
        // goes to the warnings only.
        if (kind.subject) {
            for (const std::string& problem : problems)
                findings.item_problems.push_back(kind.subject(key) + " " + problem);
        } else {
            findings.warnings.insert(findings.warnings.end(), problems.begin(), problems.end());
        }
        // The index is the distance between two addresses in the same array, so `kind` must stay a
        // reference; a copy would make it meaningless.
        items[&kind - kKinds].push_back(
            kind.describe(key, data, kind.subject ? problems : Problems{}, tree));
    }
    // A second pass over all rows, even those without a resource, because a whole-tree check must
    // also notice what is absent, such as a splash that is on with no bitmap. Its warnings come
    // after those about single resources.
    for (std::size_t row = 0; row < std::size(kKinds); ++row) {
        const ResourceKind& kind = kKinds[row];
        if (kind.check_tree) {
            const Problems problems = kind.check_tree(tree);
            findings.warnings.insert(findings.warnings.end(), problems.begin(), problems.end());
        }
        // Empty rows are framed too, so every kind has its place in the result. Each list is moved
        // out, which is sound because a row is visited once.
        findings.kinds.push_back(
            framed(std::string(kind.member), kind.shape, kind.frame, std::move(items[row])));
    }
    return findings;
}

}  // namespace packer
