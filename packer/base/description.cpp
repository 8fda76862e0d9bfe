#include "packer/base/description.h"

namespace packer {
namespace {

void append_text(const Node& node, std::string& out) {
    out += node.text;
    for (const Node& child : node.children) append_text(child, out);
    out += node.text_after;
}

nlohmann::json to_json(const Node& node) {
    switch (node.shape) {
        case Node::Shape::kValue:
            return node.value;
        case Node::Shape::kObject: {
            nlohmann::json members = nlohmann::json::object();
            for (const Node& child : node.children) members[child.key] = to_json(child);
            return members;
        }
        case Node::Shape::kList: {
            nlohmann::json items = nlohmann::json::array();
            for (const Node& child : node.children) items.push_back(to_json(child));
            return items;
        }
        case Node::Shape::kOptional:
            return node.children.empty() ? nlohmann::json() : to_json(node.children.front());
    }
    return {};
}

}  // namespace

Node fact(std::string key, nlohmann::json value, std::string text) {
    return {std::move(key), Node::Shape::kValue, std::move(value), std::move(text), {}, {}};
}

Node object(std::string key, std::vector<Node> members, std::string text, std::string text_after) {
    return {std::move(key),  Node::Shape::kObject, {},
            std::move(text), std::move(members),   std::move(text_after)};
}

Node framed(std::string key, Node::Shape shape, const TextFrame& frame, std::vector<Node> items) {
    std::string head = frame.head;
    if (items.empty()) head += frame.if_empty;
    head += frame.before_items;
    return {std::move(key), shape, {}, std::move(head), std::move(items), frame.tail};
}

std::string render_text(const Node& node) {
    std::string out;
    append_text(node, out);
    return out;
}

std::string render_json(const Node& node) {
    return to_json(node).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string json_quoted(const std::string& value) {
    return nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace packer
