// A JAR manifest read as java reads it when it starts an archive with
// `java -jar`: the text must pass both of java's readers (the start-up one
// that finds the manifest, and the one that loads its attributes), and the
// Main-Class is the one the second reader keeps.
#pragma once

#include <string>
#include <string_view>

#include "packer/base/result.h"

namespace packer {

// What java prints when it stops, quoted in the packer's refusals.
inline constexpr std::string_view kJavaCorrupt = "Invalid or corrupt jarfile";
inline constexpr std::string_view kJavaCannotOpen =
    "An unexpected error occurred while trying to open file";
inline constexpr std::string_view kJavaNoMainClass = "no main manifest attribute";

struct ManifestMain {
    std::string main_class;  // trimmed; empty when there is none
    bool multi_release = false;
    // The image the runtime shows as its own splash under `java -jar`; empty
    // when the manifest names none.
    std::string splash_screen_image;
    // The text after the last line end, which java never reads.
    std::string unended_line;
};

// Reads a manifest; an error is the problem, java's message and the fix, in
// one sentence that starts after "<file>: its manifest ".
Result<ManifestMain> read_manifest(std::string_view text);

// The Main-Class that java takes from a manifest, or empty.
std::string manifest_main_class(std::string_view manifest);

}  // namespace packer
