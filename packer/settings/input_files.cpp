#include "packer/settings/input_files.h"

#include "packer/base/file_io.h"
#include "packer/base/windows1252.h"
#include "packer/resources/ico_file.h"
#include "packer/resources/manifest.h"
#include "packer/resources/splash_image.h"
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

Status add_splash(const std::filesystem::path& file, ResourceTree& tree) {
    Result<Bytes> bitmap = read_splash(file);
    if (!bitmap) return bitmap.failure();
    tree.set(rt::kBitmap, kSplashBitmapId, std::move(*bitmap));
    return {};
}

void turn_splash_on(EntryMap& entries) { entries[kSplashEntry] = Bytes{'t', 'r', 'u', 'e', 0}; }

Status splash_needs_timeout(const std::filesystem::path& file, const EntryMap& entries) {
    if (entries.count(kSplashTimeoutEntry)) return {};
    return error(display_name(file) + ": a splash needs splash_timeout (1 to 900 seconds) as well");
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
     .add_resources = add_splash,
     .imply_entries = turn_splash_on,
     .check_entries = splash_needs_timeout},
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
