/*
 * Compares the version bounds of a file with the Java version its main class needs and, under the
 * legacy search, with a fixed list of runtime names. Each name is ordered against a bound twice,
 * by characters and by numbers, and a disagreement becomes a warning that quotes the name. Nothing
 * here fails or changes the bounds: text that does not read as a version number is passed over.
 */
#include "packer/commands/version_warnings.h"

#include <cstring>

#include "config/version_number.h"

namespace packer {
namespace {

// Names installed runtimes carry, old and new: the legacy search compares
// a bound with names like these.
constexpr const char* kRuntimeNames[] = {"1.6.0_45", "1.7.0_80", "1.8.0_202", "1.8.0_401",
                                         "9.0.4",    "10.0.2",   "11.0.22",   "17.0.10",
                                         "21.0.2",   "22"};

// strcmp promises only the sign of its result, so both orders are cut down to -1, 0 or 1 before
// they are compared.
int sign_of(int value) { return (value > 0) - (value < 0); }

// A runtime name the bound orders one way by characters and the other way
// by numbers, or nothing.
std::optional<std::string> misordered_name(const std::string& bound) {
    VersionNumber limit{};
    if (read_version(bound.c_str(), &limit) != VERSION_NUMBER) return std::nullopt;
    // The first disagreement is enough. For the bound "9", the name "10.0.2" sorts below it by
    // characters ('1' before '9') but above it by numbers, so that name is returned.
    for (const char* name : kRuntimeNames) {
        VersionNumber version{};
        read_version(name, &version);
        if (sign_of(std::strcmp(name, bound.c_str())) !=
            sign_of(compare_versions(&version, &limit, kVersionParts)))
            return std::string(name);
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> version_warnings(const VersionBounds& bounds) {
    std::vector<std::string> warnings;
    // An empty min_version admits any version on purpose, and an empty needed means the class's
    // version is not known; neither can be called too low.
    if (bounds.min_version && !bounds.needed.empty() && !bounds.min_version->empty()) {
        VersionNumber given{};
        VersionNumber needed{};
        if (read_version(bounds.min_version->c_str(), &given) == VERSION_NUMBER &&
            read_version(bounds.needed.c_str(), &needed) == VERSION_NUMBER &&
            compare_versions(&given, &needed, kVersionParts) < 0)
            warnings.push_back("min_version = \"" + *bounds.min_version + "\" is below Java " +
                               bounds.needed + ", which the class file of " + bounds.main_class +
                               " needs: an older runtime it lets in stops with "
                               "UnsupportedClassVersionError");
    }
    // The listed search compares numbers, so the order of characters matters only from here on.
    if (!bounds.legacy) return warnings;
    for (const auto& [key, bound] :
         {std::pair{"min_version", bounds.min_version}, std::pair{"max_version", bounds.max_version}}) {
        if (!bound) continue;
        if (std::optional<std::string> name = misordered_name(*bound))
            warnings.push_back(std::string(key) + " = \"" + *bound +
                               "\": the legacy search compares names character by character, "
                               "and so orders " + *name + " on the other side of it than its "
                               "number does; write the bound as the runtimes name themselves "
                               "(1.8.0_392, 11.0.2) or use the listed search");
    }
    return warnings;
}

}  // namespace packer
