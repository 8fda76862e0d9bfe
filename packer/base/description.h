// What `show` tells about a launcher file, as one tree that prints both as
// text for people and as JSON for scripts. Each node holds its JSON member
// and the words that stand for it in the text side by side, so the two
// outputs are written once, by whoever describes the thing.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace packer {

struct Node {
    enum class Shape {
        kValue,     // `value`, a number, text or null
        kObject,    // the children are its members
        kList,      // the children are its items
        kOptional,  // its one child, or null when it has none
    };
    std::string key;  // the JSON member's name; empty for a list item
    Shape shape = Shape::kValue;
    nlohmann::json value;
    std::string text;  // printed before the children; empty: JSON only
    std::vector<Node> children;
    std::string text_after;  // printed after the children
};

// A member that prints `text` (often nothing: a fact only scripts need).
Node fact(std::string key, nlohmann::json value, std::string text = "");
Node object(std::string key, std::vector<Node> members, std::string text = "",
            std::string text_after = "");

// The words that surround a list (or an optional thing) in the text: the
// head, what stands for no items, what comes before the items and what
// follows them.
struct TextFrame {
    std::string head;      // "  icons:"
    std::string if_empty;  // " none"
    std::string before_items;
    std::string tail;  // "\n"
};
Node framed(std::string key, Node::Shape shape, const TextFrame& frame, std::vector<Node> items);

std::string render_text(const Node& node);
// Indented by two, keys in order, ending with a new line.
std::string render_json(const Node& node);

// A text quoted as JSON writes it: what the text output shows for values.
std::string json_quoted(const std::string& value);

}  // namespace packer
