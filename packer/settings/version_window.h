// The version window the launcher's installed-runtime search uses: the
// syntax of min_version and max_version, and whether any runtime can lie
// between them under the rules of the search the file will run.
#pragma once

#include <optional>
#include <string_view>

#include "packer/base/result.h"

namespace packer {

enum class RuntimeSearch {
    // Registry names compared byte by byte: 1.10 orders below 1.4.2, 9
    // above 11, and 1.6.0 above 1.6.
    kLegacy,
    // The listed sources (entry 114): versions read as numbers, 1.8 is 8,
    // max_version bounds by prefix, a pre-release is never taken.
    kListed,
};

// Why the window can select no runtime, or why a bound is not a version
// name; nothing when it can. A missing bound is std::nullopt; an empty
// min_version puts no lower bound, an empty max_version no upper one.
Status check_version_window(RuntimeSearch search, std::optional<std::string_view> min,
                            std::optional<std::string_view> max);

}  // namespace packer
