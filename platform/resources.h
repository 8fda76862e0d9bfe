// Resources of a loaded module.
#pragma once

#include "platform/types.h"

namespace platform {

enum : uint16_t {
    kRtBitmap = 2,
    kRtIcon = 3,
    kRtRcdata = 10,
    kRtGroupIcon = 14,
    kLanguageNeutralDefault = 0x0400,
};

enum : uint32_t {
    kImageBitmap = 0,
    kLrDefaultSize = 0x40,
};

// FindResourceExA with an integer type and name: null when there is none.
ResourceHandle find_resource(ModuleHandle module, uint16_t type, uint16_t id, uint16_t language);
// LoadResource: null on failure.
ResourceDataHandle load_resource(ModuleHandle module, ResourceHandle resource);
// LockResource: address of the first data byte, null on failure.
const void* lock_resource(ResourceDataHandle data);
// SizeofResource: the number of stored bytes, 0 on failure.
uint32_t sizeof_resource(ModuleHandle module, ResourceHandle resource);
// LoadImageA with an integer resource id: null when missing or unreadable.
ImageHandle load_image(ModuleHandle instance, uint16_t id, uint32_t type, int width, int height,
                       uint32_t flags);

}  // namespace platform
