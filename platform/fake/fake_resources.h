// The fake resources area: for each module file, its resources by type, id
// and language, each entry's stored bytes exactly.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/fake/fake_world.h"

namespace fake {

struct ResourceKey {
    uint16_t type;
    uint16_t id;
    uint16_t language;
    bool operator<(const ResourceKey& other) const {
        return std::tie(type, id, language) < std::tie(other.type, other.id, other.language);
    }
};

using ResourceTable = std::map<ResourceKey, std::vector<uint8_t>>;

struct ResourcesWorld {
    // Module files by full path. LoadLibraryA succeeds only on a file listed
    // here (an empty table is a module without resources). The launcher's own
    // file is listed after reset.
    std::map<std::string, ResourceTable, CaseLess> modules;
    // Images that load_image gives, by bitmap id of the launcher's file.
    std::map<uint16_t, void*> images;

    bool has_module(const std::string& full_path) const { return modules.count(full_path) != 0; }
    // The resources of the launcher's own file (the main module's file name
    // at the time of the call).
    ResourceTable& launcher();
};

ResourcesWorld& resources();

// Shorthands on the launcher's own file, type RT_RCDATA, language 0x0400.
// The value is stored with one NUL after it, as the packer stores it.
void set_config(uint16_t id, const std::string& value);
// The bytes exactly as given (no NUL added): for entries without a NUL.
void set_config_bytes(uint16_t id, const std::vector<uint8_t>& bytes);
void remove_config(uint16_t id);

}  // namespace fake
