// The .ico reader: any file gives icon resources or a clear error, and the
// group directory made from the images reads back with ids 1 to n.
#include "fuzz/fuzz_support.h"
#include "packer/resources/ico_file.h"

using namespace packer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ByteView file(data, size);
    Result<IconResources> icons = parse_ico(file, "app.ico");
    parse_group_icon(file);
    if (!icons) return 0;
    FUZZ_CHECK(!icons->images.empty());
    const std::optional<std::vector<GroupMember>> members = parse_group_icon(icons->group);
    FUZZ_CHECK(members.has_value());
    FUZZ_CHECK(members->size() == icons->images.size());
    for (size_t i = 0; i < members->size(); ++i) {
        FUZZ_CHECK((*members)[i].icon_id == i + 1);
        FUZZ_CHECK((*members)[i].size == icons->images[i].data.size());
    }
    return 0;
}
