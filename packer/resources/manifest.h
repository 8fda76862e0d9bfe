// The application manifest (RT_MANIFEST 1): the built-in one the packer
// writes by default, and a reader that checks any manifest as well-formed
// XML with an `assembly` root in the asm.v1 namespace and gathers the
// settings `show` tells. The reader stands behind one function, so another
// XML parser can take its place where this one is not at hand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packer/base/le_bytes.h"
#include "packer/base/result.h"
#include "packer/resources/resource_tree.h"

namespace packer {

namespace rt {
constexpr std::uint16_t kManifest = 24;
}  // namespace rt
constexpr std::uint16_t kManifestId = 1;

// The built-in manifest: run as the invoker (no installer detection, no
// virtualised registry or files), Windows Vista to 11 supported, UTF-8 as the
// ANSI code page; `dpi_aware` adds per-monitor DPI awareness, falling back
// to system awareness where per-monitor is unknown.
std::string builtin_manifest(bool dpi_aware);

// What a manifest sets, each empty when it does not.
struct ManifestSettings {
    std::string execution_level;  // requestedExecutionLevel's level
    std::string ui_access;
    std::vector<std::string> supported_os;  // the Id of each supportedOS, in order
    std::string active_code_page;
    std::string dpi_aware;
    std::string dpi_awareness;
};

// Fails, naming the line, when the text is not well-formed XML or its root
// is not an asm.v1 `assembly`; `name` starts the message.
Result<ManifestSettings> read_manifest(ByteView xml, const std::string& name);

// The code page the launcher's ANSI calls use under these settings.
std::uint32_t ansi_code_page(const ManifestSettings& settings);
// ... under the tree's manifest: Windows-1252 without a readable one.
std::uint32_t text_code_page(const ResourceTree& tree);

// "Windows 7" for a supportedOS Id, or the Id itself.
std::string supported_os_name(const std::string& id);

}  // namespace packer
