/*
 * Reaches resources embedded in a module. The handle from find_resource goes to load_resource and
 * sizeof_resource, and the one from load_resource to lock_resource, whose pointer is valid while
 * the module stays loaded. load_image alone needs user32.
 */
#include <windows.h>

#include "platform/resources.h"
#include "platform/win32/lazy_imports.h"

namespace platform {

ResourceHandle find_resource(ModuleHandle module, uint16_t type, uint16_t id, uint16_t language) {
    // MAKEINTRESOURCEA carries a 16-bit number in the pointer argument, so type and id are not
    // strings.
    return FindResourceExA(static_cast<HMODULE>(module), MAKEINTRESOURCEA(type),
                           MAKEINTRESOURCEA(id), language);
}

ResourceDataHandle load_resource(ModuleHandle module, ResourceHandle resource) {
    return LoadResource(static_cast<HMODULE>(module), static_cast<HRSRC>(resource));
}

const void* lock_resource(ResourceDataHandle data) { return LockResource(data); }

uint32_t sizeof_resource(ModuleHandle module, ResourceHandle resource) {
    return SizeofResource(static_cast<HMODULE>(module), static_cast<HRSRC>(resource));
}

ImageHandle load_image(ModuleHandle instance, uint16_t id, uint32_t type, int width, int height,
                       uint32_t flags) {
    auto call = LAZY(LoadImageA);
    if (!call) return nullptr;
    return call(static_cast<HINSTANCE>(instance), MAKEINTRESOURCEA(id), type, width, height, flags);
}

}  // namespace platform
