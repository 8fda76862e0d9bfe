// The kinds of resource a launcher file holds, one row each: which resources
// a kind takes, the rules each of them is held to, and how `show` describes
// them. `show` and `check` loop over this table; a new kind is one row.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "packer/base/description.h"
#include "packer/base/le_bytes.h"
#include "packer/resources/resource_tree.h"

namespace packer {

using Problems = std::vector<std::string>;

struct ResourceKind {
    std::optional<std::uint16_t> type = {};  // nothing: every resource no row before takes
    std::optional<std::uint16_t> id = {};    // nothing: every id of the type
    bool default_language_only = false;      // other languages fall to the rows after
    // How `show` gathers the kind: its JSON member, a list or one optional
    // thing, and the words around it in the text.
    std::string_view member = {};
    Node::Shape shape = Node::Shape::kList;
    TextFrame frame = {};
    // The rules one resource breaks, one sentence each; nullptr: none.
    Problems (*check)(const ResourceKey& key, ByteView data, const ResourceTree& tree) = nullptr;
    // Rules of the kind that look at the whole tree, such as a resource it
    // needs beside it; nullptr: none.
    Problems (*check_tree)(const ResourceTree& tree) = nullptr;
    // Names one resource when its problems are told with it ("entry 109
    // (CFG_CHANGE_DIR)"); nullptr: they are told with the file's warnings.
    std::string (*subject)(const ResourceKey& key) = nullptr;
    // One resource as `show` tells it, given its problems when they are told
    // with it, and the tree it is in.
    Node (*describe)(const ResourceKey& key, ByteView data, const Problems& problems,
                     const ResourceTree& tree) = nullptr;
};

// In the order `show` prints them; the last row takes every other resource.
std::span<const ResourceKind> resource_kinds();
const ResourceKind& kind_of(const ResourceKey& key);

struct ResourceFindings {
    std::vector<Node> kinds;  // one per row of the table, in its order
    Problems item_problems;   // each prefixed with its resource's subject
    Problems warnings;        // about the resources as a whole
};

// Every resource described and checked by its kind, in the tree's order.
ResourceFindings describe_resources(const ResourceTree& tree);

}  // namespace packer
