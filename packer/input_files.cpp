#include "packer/input_files.h"

#include "packer/config_values.h"
#include "packer/file_io.h"
#include "packer/ico_file.h"
#include "packer/splash_image.h"

namespace packer {
namespace {

Status add_icon(const std::filesystem::path& file, ResourceTree& tree) {
    Result<IconResources> icons = read_ico(file);
    if (!icons) return icons.failure();
    // The ids must run from 1 in file order, because the group was built with that numbering. The
    // group already holds each image's size, so moving the data out here does not disturb it.
    std::uint16_t id = 1;
    for (IconImage& image : icons->images) tree.set(rt::kIcon, id++, std::move(image.data));
    tree.set(rt::kGroupIcon, kIconGroupId, std::move(icons->group));
    return {};
}

Status add_splash(const std::filesystem::path& file, ResourceTree& tree) {
    Result<Bytes> bitmap = read_splash(file);
    if (!bitmap) return bitmap.failure();
    tree.set(rt::kBitmap, kSplashBitmapId, std::move(*bitmap));
    return {};
}

// The value is the text true with a closing zero byte, and it replaces whatever the entry held
// before.
void turn_splash_on(EntryMap& entries) { entries[kSplashEntry] = Bytes{'t', 'r', 'u', 'e', 0}; }

Status splash_needs_timeout(const std::filesystem::path& file, const EntryMap& entries) {
    // Only the presence of the entry counts here; its value is not looked at.
    if (entries.count(kSplashTimeoutEntry)) return {};
    return error(display_name(file) + ": a splash needs splash_timeout (1 to 900 seconds) as well");
}

constexpr InputFileKind kInputFiles[] = {
    {.key = kJarFile,
     .option = "--jar",
     .help = "The application's JAR, appended unchanged",
     .required_as = "jar"},
    {.key = kOutputFile,
     .option = "--out",
     .help = "The launcher file to write",
     .required_as = "output"},
    {.key = "icon",
     .option = "--icon",
     .help = "An .ico file: the program's icon",
     .add_resources = add_icon},
    {.key = "splash",
     .option = "--splash",
     .help = "A .bmp or .png splash image (turns the splash on)",
     .add_resources = add_splash,
     .imply_entries = turn_splash_on,
     .check_entries = splash_needs_timeout},
    {.key = kStubFile,
     .option = "--stub",
     .help = "Another launcher image, or a launcher file to re-pack (default: the built-in "
             "launcher)",
     .in_config = false},
};

}  // namespace

// The table is static, so the span stays valid for the whole run, as do pointers from
// config_input_file.
std::span<const InputFileKind> input_files() { return kInputFiles; }

// Returns null for an unknown key and also for a row with in_config off, so the launcher image can
// be chosen by its option but is not found here.
const InputFileKind* config_input_file(std::string_view key) {
    for (const InputFileKind& file : kInputFiles)
        if (file.in_config && file.key == key) return &file;
    return nullptr;
}

}  // namespace packer
