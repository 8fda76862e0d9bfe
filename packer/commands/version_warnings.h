// Warnings where the version bounds a file stores would not do what their
// author thinks: a lower bound below what the Main-Class needs, and a bound
// of the legacy search (which compares names character by character) whose
// character order differs from the numbers' order.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace packer {

struct VersionBounds {
    std::optional<std::string> min_version;
    std::optional<std::string> max_version;
    bool legacy = false;            // runtime_search = "legacy"
    std::string needed;             // the Java version the Main-Class needs, or empty
    std::string main_class;
};

std::vector<std::string> version_warnings(const VersionBounds& bounds);

}  // namespace packer
