#include "packer/resources/version_resource.h"

#include "packer/base/windows1252.h"

namespace packer {
namespace {

constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;
constexpr std::uint32_t kFixedSize = 52;
constexpr std::uint16_t kBinary = 0;
constexpr std::uint16_t kText = 1;

void pad_to_4(Bytes& out) {
    while (out.size() % 4) out.push_back(0);
}

void append_utf16(Bytes& out, const std::u16string& text) {
    for (const char16_t unit : text) append_u16(out, unit);
    append_u16(out, 0);
}

// One block: its length, the value's length (in words for text), its type,
// its key, the value and its children, each at a multiple of 4. The length
// counts everything up to the end of the last child.
Bytes block(const std::string& key, const Bytes& value, std::uint16_t value_length,
            std::uint16_t type, const std::vector<Bytes>& children = {}) {
    Bytes out(6, 0);
    append_utf16(out, utf8_to_utf16(key));
    if (!value.empty()) pad_to_4(out);
    out.insert(out.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
        pad_to_4(out);
        out.insert(out.end(), child.begin(), child.end());
    }
    write_u16(out, 0, static_cast<std::uint16_t>(out.size()));
    write_u16(out, 2, value_length);
    write_u16(out, 4, type);
    return out;
}

std::uint32_t high(const VersionNumbers& v) { return std::uint32_t{v[0]} << 16 | v[1]; }
std::uint32_t low(const VersionNumbers& v) { return std::uint32_t{v[2]} << 16 | v[3]; }

Bytes fixed_info(const VersionInfo& info) {
    Bytes out;
    append_u32(out, kFixedSignature);
    append_u32(out, 0x00010000);  // structure version 1.0
    append_u32(out, high(info.file_version));
    append_u32(out, low(info.file_version));
    append_u32(out, high(info.product_version));
    append_u32(out, low(info.product_version));
    append_u32(out, 0x3F);     // the flags that are defined
    append_u32(out, 0);        // none set
    append_u32(out, 0x40004);  // VOS_NT_WINDOWS32
    append_u32(out, 1);        // VFT_APP
    append_u32(out, 0);        // no subtype
    append_u32(out, 0);        // no date
    append_u32(out, 0);
    return out;
}

// Reads blocks back, each inside its parent.
struct Block {
    std::string key;
    std::uint16_t value_length = 0;
    std::uint16_t type = 0;
    std::size_t value_at = 0;  // from the start of the data
    std::size_t end = 0;
    std::vector<Block> children;
};

std::optional<Block> read_block(ByteView data, std::size_t at, std::size_t limit, int depth,
                                std::string& problem) {
    if (at + 6 > limit) {
        problem = "a block at byte " + std::to_string(at) + " runs past its parent";
        return std::nullopt;
    }
    Block out;
    const std::size_t length = read_u16(data, at);
    out.value_length = read_u16(data, at + 2);
    out.type = read_u16(data, at + 4);
    out.end = at + length;
    if (length < 6 || out.end > limit) {
        problem = "the block at byte " + std::to_string(at) + " has the length " +
                  std::to_string(length) + ", which does not fit";
        return std::nullopt;
    }
    std::u16string key;
    std::size_t cursor = at + 6;
    for (;; cursor += 2) {
        if (cursor + 2 > out.end) {
            problem = "the key of the block at byte " + std::to_string(at) + " has no end";
            return std::nullopt;
        }
        const char16_t unit = read_u16(data, cursor);
        if (unit == 0) break;
        key += unit;
    }
    out.key = utf16_to_utf8(key);
    cursor = align_up(cursor + 2, 4);
    out.value_at = cursor;
    const std::size_t value_bytes =
        out.type == kText ? std::size_t{out.value_length} * 2 : out.value_length;
    if (out.value_length && cursor + value_bytes > out.end) {
        problem = "the value of " + out.key + " runs past its block";
        return std::nullopt;
    }
    cursor = align_up(cursor + (out.value_length ? value_bytes : 0), 4);
    if (depth >= 3) return out;
    while (cursor + 6 <= out.end) {
        std::optional<Block> child = read_block(data, cursor, out.end, depth + 1, problem);
        if (!child) return std::nullopt;
        cursor = align_up(child->end, 4);
        out.children.push_back(std::move(*child));
    }
    return out;
}

std::string text_value(ByteView data, const Block& block) {
    std::u16string text;
    for (std::size_t i = 0; i < block.value_length; ++i) {
        const char16_t unit = read_u16(data, block.value_at + 2 * i);
        if (unit == 0) break;
        text += unit;
    }
    return utf16_to_utf8(text);
}

VersionNumbers numbers_of(std::uint32_t high_part, std::uint32_t low_part) {
    return {static_cast<std::uint16_t>(high_part >> 16), static_cast<std::uint16_t>(high_part),
            static_cast<std::uint16_t>(low_part >> 16), static_cast<std::uint16_t>(low_part)};
}

}  // namespace

Result<VersionNumbers> parse_version(const std::string& text, const std::string& what) {
    const std::string fail =
        what + ": \"" + text + "\" must be 1 to 4 numbers from 0 to 65535, such as 1.2.3";
    VersionNumbers numbers = {};
    std::size_t part = 0;
    std::size_t at = 0;
    for (;;) {
        std::size_t digits = 0;
        std::uint32_t value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 6) {
            value = value * 10 + static_cast<std::uint32_t>(text[at++] - '0');
            ++digits;
        }
        if (digits == 0 || value > 0xFFFF || part == 4) return error(fail);
        numbers[part++] = static_cast<std::uint16_t>(value);
        if (at == text.size()) return numbers;
        if (text[at++] != '.') return error(fail);
    }
}

std::string version_text(const VersionNumbers& numbers) {
    return std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." +
           std::to_string(numbers[2]) + "." + std::to_string(numbers[3]);
}

Bytes write_version_resource(const VersionInfo& info) {
    std::vector<Bytes> strings;
    for (const auto& [name, value] : info.strings) {
        const std::u16string text = utf8_to_utf16(value);
        Bytes utf16;
        append_utf16(utf16, text);
        strings.push_back(block(name, utf16, static_cast<std::uint16_t>(text.size() + 1), kText));
    }
    Bytes translations;
    for (const std::uint32_t translation : info.translations) append_u32(translations, translation);
    const Bytes string_info =
        block("StringFileInfo", {}, 0, kText, {block(info.table, {}, 0, kText, strings)});
    const Bytes var_info = block("VarFileInfo", {}, 0, kText,
                                 {block("Translation", translations,
                                        static_cast<std::uint16_t>(translations.size()), kBinary)});
    return block("VS_VERSION_INFO", fixed_info(info), kFixedSize, kBinary, {string_info, var_info});
}

Result<VersionInfo> read_version_resource(ByteView data) {
    std::string problem;
    std::optional<Block> root = read_block(data, 0, data.size(), 0, problem);
    if (!root) return error(problem);
    if (root->key != "VS_VERSION_INFO") return error("its root is not VS_VERSION_INFO");
    if (root->value_length != kFixedSize || read_u32(data, root->value_at) != kFixedSignature)
        return error("it has no fixed file information with the signature 0xfeef04bd");
    VersionInfo info;
    info.file_version =
        numbers_of(read_u32(data, root->value_at + 8), read_u32(data, root->value_at + 12));
    info.product_version =
        numbers_of(read_u32(data, root->value_at + 16), read_u32(data, root->value_at + 20));
    info.table.clear();
    info.translations.clear();
    for (const Block& child : root->children) {
        if (child.key == "StringFileInfo") {
            for (const Block& table : child.children) {
                info.table = table.key;
                for (const Block& string : table.children) {
                    if (string.type != kText)
                        return error("the string " + string.key + " is not marked as text");
                    info.strings.emplace_back(string.key, text_value(data, string));
                }
            }
        } else if (child.key == "VarFileInfo") {
            for (const Block& var : child.children)
                for (std::size_t i = 0; var.key == "Translation" && i + 4 <= var.value_length;
                     i += 4)
                    info.translations.push_back(read_u32(data, var.value_at + i));
        } else {
            return error("it holds an unknown block " + child.key);
        }
    }
    if (info.table.empty()) return error("it has no string table");
    if (info.translations.empty()) return error("it has no Translation");
    return info;
}

}  // namespace packer
