#include "packer/settings/input_files.h"

#include <algorithm>

#include "packer/base/file_io.h"
#include "packer/base/windows1252.h"
#include "packer/resources/ico_file.h"
#include "packer/resources/manifest.h"
#include "packer/resources/splash_image.h"
#include "packer/resources/splash_scales.h"
#include "packer/settings/config_values.h"

namespace packer {
namespace {

Status add_icon(const std::filesystem::path& file, ResourceTree& tree) {
    Result<IconResources> icons = read_ico(file);
    if (!icons) return icons.failure();
    std::uint16_t id = 1;
    for (IconImage& image : icons->images) tree.set(rt::kIcon, id++, std::move(image.data));
    tree.set(rt::kGroupIcon, kIconGroupId, std::move(icons->group));
    return {};
}

// The splash image of one scale, as the bitmap of that scale's id.
template <std::uint16_t kBitmapId>
Status add_splash(const std::filesystem::path& file, ResourceTree& tree) {
    Result<Bytes> bitmap = read_splash(file);
    if (!bitmap) return bitmap.failure();
    tree.set(rt::kBitmap, kBitmapId, std::move(*bitmap));
    return {};
}

void turn_splash_on(EntryMap& entries) { entries[kSplashEntry] = Bytes{'t', 'r', 'u', 'e', 0}; }

Status splash_needs_timeout(const std::filesystem::path& file, const EntryMap& entries) {
    if (entries.count(kSplashTimeoutEntry)) return {};
    return error(display_name(file) + ": a splash needs splash_timeout (1 to 900 seconds) as well");
}

// An image for another scale only stands beside the 100 % one, which turns
// the splash on and is what a launcher without the choice of scale shows.
Status scaled_splash_needs_base(const std::filesystem::path& file, const EntryMap& entries) {
    const auto flag = entries.find(kSplashEntry);
    if (flag != entries.end() &&
        flag_is_on(std::string(flag->second.begin(),
                               std::find(flag->second.begin(), flag->second.end(), 0))))
        return {};
    return error(display_name(file) + ": an image for another scale needs the splash at 100 % "
                 "(splash) as well");
}

// A manifest is read whole; Windows reads none this large either.
constexpr std::size_t kMaxManifestSize = 1 << 20;

Result<Bytes> read_checked_manifest(const std::filesystem::path& file) {
    Result<Bytes> data = read_small_file(file, kMaxManifestSize);
    if (!data) return data.failure();
    Result<ManifestSettings> settings = read_manifest(*data, display_name(file));
    if (!settings) return settings.failure();
    return data;
}

Status add_manifest(const std::filesystem::path& file, ResourceTree& tree) {
    Result<Bytes> data = read_checked_manifest(file);
    if (!data) return data.failure();
    tree.set(rt::kManifest, kManifestId, std::move(*data));
    return {};
}

Status add_builtin_manifest(const PackerSettings& settings, ResourceTree& tree) {
    const std::string xml = builtin_manifest(setting_is_on(settings, kDpiAwareKey));
    tree.set(rt::kManifest, kManifestId, Bytes(xml.begin(), xml.end()));
    return {};
}

Result<std::uint32_t> manifest_code_page(const std::filesystem::path* file) {
    if (!file) return kCodePageUtf8;  // the built-in manifest declares UTF-8
    Result<Bytes> data = read_checked_manifest(*file);
    if (!data) return data.failure();
    return ansi_code_page(*read_manifest(*data, display_name(*file)));
}

Status dpi_needs_builtin_manifest(const std::filesystem::path* file, bool off,
                                  const PackerSettings& settings) {
    if (!setting_is_on(settings, kDpiAwareKey) || (!file && !off)) return {};
    return error(std::string(kDpiAwareKey) + ": only the built-in manifest takes it; " +
                 (off ? "manifest = false writes none"
                      : "declare the DPI awareness in " + display_name(*file)));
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
     .add_resources = add_splash<SPLASH_BITMAP>,
     .imply_entries = turn_splash_on,
     .check_entries = splash_needs_timeout},
    {.key = kSplashScales[1].key,
     .option = "--splash-150",
     .help = "The splash image for 150 % displays (beside --splash)",
     .add_resources = add_splash<SPLASH_BITMAP_150>,
     .check_entries = scaled_splash_needs_base},
    {.key = kSplashScales[2].key,
     .option = "--splash-200",
     .help = "The splash image for 200 % displays (beside --splash)",
     .add_resources = add_splash<SPLASH_BITMAP_200>,
     .check_entries = scaled_splash_needs_base},
    {.key = "manifest",
     .option = "--manifest",
     .help = "An application manifest of your own (default: the built-in one; --set "
             "manifest=false: none)",
     .may_be_off = true,
     .add_resources = add_manifest,
     .add_default = add_builtin_manifest,
     .text_code_page = manifest_code_page,
     .check_settings = dpi_needs_builtin_manifest},
    {.key = kStubFile,
     .option = "--stub",
     .help = "Another launcher image, or a launcher file to re-pack (default: the built-in "
             "launcher)",
     .in_config = false},
};

}  // namespace

std::span<const InputFileKind> input_files() { return kInputFiles; }

const InputFileKind* config_input_file(std::string_view key) {
    for (const InputFileKind& file : kInputFiles)
        if (file.in_config && file.key == key) return &file;
    return nullptr;
}

}  // namespace packer
