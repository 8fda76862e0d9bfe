// The fake resource operations (platform/resources.h).
#include "platform/fake/fake_resources.h"

#include <cstring>
#include <memory>

#include "platform/fake/fake_process.h"
#include "platform/fake/fake_files.h"
#include "platform/resources.h"

namespace fake {

namespace {

// Names a resource by file and key instead of pointing at its bytes, so a handle is resolved again
// through bytes_of at the time of use. An entry replaced or removed after find_resource is seen in
// its new state.
struct Located {
    std::string file;
    ResourceKey key;
};

// The two handle maps are separate, so a handle from find_resource is unknown to lock_resource,
// and one from load_resource is unknown to sizeof_resource. The locked blocks are held until
// reset_resources, which keeps a locked address valid even if a test changes the entry meanwhile.
struct State {
    ResourcesWorld world;
    std::map<void*, Located> located;  // find_resource handles
    std::map<void*, Located> loaded;   // load_resource handles
    // Each locked entry's bytes in a block of exactly their size, so that a
    // read past them is caught by the address sanitizer.
    std::vector<std::unique_ptr<uint8_t[]>> locked;
};

State& state() {
    static State instance;
    return instance;
}

// The detail part of the call log: type and id in decimal, language in hex, so a config entry 7
// ends in "10 7 0x400".
std::string describe(void* module, uint16_t type, uint16_t id, uint16_t language) {
    return module_name(module) + " " + std::to_string(type) + " " + std::to_string(id) + " " +
           hex(language);
}

// Null means that the file or the entry is not there; an entry without bytes gives a pointer to an
// empty vector instead. The pointer leads into the table, so it must not be kept past a change to
// that entry.
const std::vector<uint8_t>* bytes_of(const Located& at) {
    auto module = state().world.modules.find(at.file);
    if (module == state().world.modules.end()) return nullptr;
    auto entry = module->second.find(at.key);
    return entry == module->second.end() ? nullptr : &entry->second;
}

}  // namespace

ResourcesWorld& resources() { return state().world; }

// Reads the file name on each call and creates the table if there is none. A test that changes
// module_file_name therefore gets a different table from then on, and the former one stays listed.
ResourceTable& ResourcesWorld::launcher() { return modules[full_path(process().module_file_name)]; }

void reset_resources() {
    state().located.clear();
    state().loaded.clear();
    state().locked.clear();
    state().world = ResourcesWorld{};
    // Must follow the new world, as it adds the launcher's empty table to it. It also reads
    // module_file_name, so the process area has to be reset before this one.
    state().world.launcher();
}

void set_config(uint16_t id, const std::string& value) {
    std::vector<uint8_t> bytes(value.begin(), value.end());
    // "ab" is stored as three bytes: 'a', 'b', 0.
    bytes.push_back(0);
    set_config_bytes(id, bytes);
}

void set_config_bytes(uint16_t id, const std::vector<uint8_t>& bytes) {
    resources().launcher()[{10, id, 0x0400}] = bytes;
}

void remove_config(uint16_t id) { resources().launcher().erase({10, id, 0x0400}); }

}  // namespace fake

namespace platform {

ResourceHandle find_resource(ModuleHandle module, uint16_t type, uint16_t id, uint16_t language) {
    if (fake::enter("find_resource", fake::describe(module, type, id, language))) {
        fake::set_last_error(fake::injected_error());
        return nullptr;
    }
    fake::Located at{fake::module_file(module), {type, id, language}};
    // A missing module and a missing entry end alike here, while an entry of zero bytes counts as
    // found.
    if (fake::bytes_of(at) == nullptr) {
        fake::set_last_error(1813);  // ERROR_RESOURCE_TYPE_NOT_FOUND and kin
        return nullptr;
    }
    void* handle = fake::new_handle();
    fake::state().located[handle] = at;
    return handle;
}

ResourceDataHandle load_resource(ModuleHandle module, ResourceHandle resource) {
    const bool fail = fake::enter("load_resource", fake::module_name(module) + " " +
                                                       fake::hex(reinterpret_cast<uintptr_t>(resource)));
    auto found = fake::state().located.find(resource);
    if (fail || found == fake::state().located.end()) {
        // 6 is ERROR_INVALID_HANDLE, given for a handle that find_resource did not hand out since
        // the last reset. The module is logged but not compared.
        fake::set_last_error(fail ? fake::injected_error() : 6);
        return nullptr;
    }
    void* handle = fake::new_handle();
    fake::state().loaded[handle] = found->second;
    return handle;
}

const void* lock_resource(ResourceDataHandle data) {
    const bool fail = fake::enter("lock_resource", fake::hex(reinterpret_cast<uintptr_t>(data)));
    auto found = fake::state().loaded.find(data);
    if (fail || found == fake::state().loaded.end()) return nullptr;
    // The handle may outlive its entry: after remove_config this lookup gives null, and so does
    // the lock.
    const std::vector<uint8_t>* bytes = fake::bytes_of(found->second);
    if (bytes == nullptr) return nullptr;
    // Never a zero-sized block: new[0] may share an address. One byte
    // stands in, and the size query still gives 0.
    const size_t size = bytes->empty() ? 1 : bytes->size();
    auto block = std::make_unique<uint8_t[]>(size);
    if (!bytes->empty()) std::memcpy(block.get(), bytes->data(), bytes->size());
    const void* address = block.get();
    fake::state().locked.push_back(std::move(block));
    return address;
}

uint32_t sizeof_resource(ModuleHandle module, ResourceHandle resource) {
    const bool fail = fake::enter("sizeof_resource", fake::module_name(module) + " " +
                                                         fake::hex(reinterpret_cast<uintptr_t>(resource)));
    // injected_cut is asked only after a fault has hit: it still holds the value of the last fault
    // otherwise, and asking also marks the cut as taken.
    const bool fail_cut = fail && fake::injected_cut();
    auto found = fake::state().located.find(resource);
    // A cut passes this test and goes on to the lookup, because it shortens the answer rather than
    // failing the call. An entry of 3 bytes then reports 2, with no error code set.
    if ((fail && !fail_cut) || found == fake::state().located.end()) {
        fake::set_last_error(fail ? fake::injected_error() : 6);
        return 0;
    }
    const std::vector<uint8_t>* bytes = fake::bytes_of(found->second);
    if (bytes == nullptr) return 0;
    // Cut: the entry is stored one byte short, so its last byte (the NUL of
    // a well-formed entry) lies past the stored size.
    if (fail_cut && !bytes->empty()) return static_cast<uint32_t>(bytes->size() - 1);
    return static_cast<uint32_t>(bytes->size());
}

ImageHandle load_image(ModuleHandle instance, uint16_t id, uint32_t type, int width, int height,
                       uint32_t flags) {
    const bool fail = fake::enter(
        "load_image", fake::module_name(instance) + " " + std::to_string(id) + " " +
                          std::to_string(type) + " " + std::to_string(width) + " " +
                          std::to_string(height) + " " + fake::hex(flags));
    if (fail) return nullptr;
    // The bitmap id alone selects the image; the module, type, size and flags go to the log but do
    // not affect the result.
    auto found = fake::resources().images.find(id);
    return found == fake::resources().images.end() ? nullptr : found->second;
}

}  // namespace platform
