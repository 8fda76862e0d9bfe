// The packer's readers of a stub or launcher image: the PE headers, the
// section table, the resource section, the entries, icons and splash it
// holds, the appended archive, and the safety rules. A file that reads as
// a stub takes new resources, and the result reads back with exactly those
// resources and a resource section that keeps every layout rule; from a
// stub whose headers keep the rules, headers that keep them too.
#include <sstream>

#include "fuzz/fuzz_support.h"
#include "packer/commands/check_command.h"
#include "packer/commands/show_command.h"
#include "packer/commands/wrap_command.h"
#include "packer/image/image_safety.h"
#include "packer/image/pe_image.h"
#include "packer/inspect/launcher_checks.h"
#include "packer/inspect/launcher_file.h"
#include "packer/resources/resource_reader.h"

using namespace packer;

namespace {

ResourceTree small_tree() {
    ResourceTree tree;
    tree.set(rt::kRcData, 111, Bytes{'D', 'e', 'm', 'o', 0});
    tree.set(rt::kRcData, 109, Bytes{'t', 'r', 'u', 'e', 0});
    return tree;
}

void check_install(const uint8_t* data, size_t size) {
    Result<PeImage> stub = PeImage::parse(Bytes(data, data + size), "stub.exe");
    if (!stub) return;
    image_safety_problems(*stub);
    // What the stub breaks besides where its resources are: those go.
    bool sound_stub = true;
    for (const std::string& problem : header_problems(*stub)) {
        if (problem != "the last section is not .rsrc" &&
            problem != "the resources are not in the last section" &&
            problem != "the resource directory's size runs past its section")
            sound_stub = false;
    }
    const ResourceTree tree = small_tree();
    if (!install_resources(*stub, tree)) return;

    Result<PeImage> packed = PeImage::parse(stub->bytes(), "packed.exe");
    FUZZ_CHECK(packed.ok());
    const SectionHeader* last = packed->last_section();
    FUZZ_CHECK(last != nullptr && last->name == ".rsrc");
    FUZZ_CHECK(uint64_t{last->raw_offset} + last->raw_size <= packed->bytes().size());
    const ByteView raw(packed->bytes().data() + last->raw_offset, last->raw_size);
    const ResourceSection section = read_resource_section(raw, last->virtual_address);
    FUZZ_CHECK(section.problems.empty());
    FUZZ_CHECK(section.tree.resources() == tree.resources());
    FUZZ_CHECK(resource_layout_problems(section, raw).empty());
    // A sound stub gives headers that keep every rule.
    if (sound_stub) FUZZ_CHECK(header_problems(*packed).empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto path = fuzz::write_scratch("launcher.exe", data, size);
    Result<LauncherFile> file = read_launcher_file(path);
    if (file) launcher_problems(*file);
    std::ostringstream shown;
    (void)show_command(path, false, shown);
    (void)show_command(path, true, shown);
    (void)check_command(path);
    check_install(data, size);
    return 0;
}
