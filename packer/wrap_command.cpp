#include "packer/wrap_command.h"

#include "packer/config_values.h"
#include "packer/file_io.h"
#include "packer/ico_file.h"
#include "packer/jar_check.h"
#include "packer/launcher_image.h"
#include "packer/splash_image.h"

namespace packer {
namespace {

// The output may not be any input: writing it would destroy what is read.
Status refuse_output_as_input(const PackPlan& plan) {
    const std::pair<const char*, std::optional<std::filesystem::path>> inputs[] = {
        {"--jar", plan.jar},
        {"the config file", plan.config},
        {"--icon", plan.icon},
        {"--splash", plan.splash},
        {"--stub", plan.stub}};
    for (const auto& [role, input] : inputs)
        if (input && same_file(plan.out, *input))
            return error(display_name(plan.out) + ": is also an input (" + role +
                         "); write the output to another file");
    return {};
}

Result<PeImage> load_stub(const PackPlan& plan) {
    if (!plan.stub)
        return PeImage::parse(Bytes(kLauncherImage, kLauncherImage + kLauncherImage_size),
                              "the built-in launcher");
    Result<InputFile> file = InputFile::open(*plan.stub);
    if (!file) return file.failure();
    return PeImage::read(*file);
}

// With the search that entry 114 lists and no min_version given, the lower
// bound is the Java version that the Main-Class's class file needs, so that
// a runtime too old for the application is never started.
Status set_min_version_from_class(PackPlan& plan, const ArchiveInfo& archive, std::ostream* notes) {
    if (!plan.entries.count(kRuntimeSearchEntry) || plan.entries.count(kMinVersionEntry) ||
        !archive.main_class_major)
        return {};
    const std::string version = java_version_of_class(*archive.main_class_major);
    if (version.empty()) return {};
    const auto max = plan.entries.find(kMaxVersionEntry);
    const std::string max_text =
        max == plan.entries.end() ? "" : std::string(max->second.begin(), max->second.end() - 1);
    if (std::optional<std::string> problem = version_window_problem(true, version, max_text))
        return error(display_name(plan.jar) + ": its Main-Class " + archive.main_class +
                     " needs Java " + version + ", so " + *problem);
    plan.entries[kMinVersionEntry] = Bytes(version.begin(), version.end());
    plan.entries[kMinVersionEntry].push_back(0);
    if (notes)
        *notes << "min_version = \"" << version << "\": the class file of " << archive.main_class
               << " (version " << *archive.main_class_major << ") needs Java " << version << "\n";
    return {};
}

}  // namespace

Result<ResourceTree> build_resources(const PackPlan& plan) {
    ResourceTree tree;
    for (const auto& [id, data] : plan.entries) tree.set(rt::kRcData, id, data);
    if (plan.icon) {
        Result<IconResources> icons = read_ico(*plan.icon);
        if (!icons) return icons.failure();
        std::uint16_t id = 1;
        for (IconImage& image : icons->images) tree.set(rt::kIcon, id++, std::move(image.data));
        tree.set(rt::kGroupIcon, kIconGroupId, std::move(icons->group));
    }
    if (plan.splash) {
        Result<Bytes> bitmap = read_splash(*plan.splash);
        if (!bitmap) return bitmap.failure();
        tree.set(rt::kBitmap, kSplashBitmapId, std::move(*bitmap));
    }
    return tree;
}

Status install_resources(PeImage& image, const ResourceTree& tree) {
    if (Status stripped = image.strip_resources_and_appendix(); !stripped) return stripped;
    const std::uint32_t rva = image.next_section_rva();
    Result<ResourceLayout> layout = lay_out_resources(tree, image.file_alignment());
    if (!layout) return error(image.name() + ": " + layout.message());
    Result<Bytes> section = write_resource_section(tree, *layout, rva);
    if (!section) return error(image.name() + ": " + section.message());
    if (Status added = image.add_section(".rsrc", *section, layout->data_end,
                                         pe::kScnInitializedData | pe::kScnRead);
        !added)
        return added;
    image.set_directory(pe::kDirectoryResources, {rva, layout->data_end});
    return {};
}

Status wrap_command(const WrapRequest& request, std::ostream* notes) {
    Result<PackPlan> plan = make_pack_plan(request);
    if (!plan) return plan.failure();
    if (Status distinct = refuse_output_as_input(*plan); !distinct) return distinct;
    Result<PeImage> image = load_stub(*plan);
    if (!image) return image.failure();
    Result<InputFile> jar = InputFile::open(plan->jar);
    if (!jar) return jar.failure();
    Result<ArchiveInfo> archive = inspect_archive(*jar, 0);
    if (!archive) return archive.failure();
    if (Status bounded = set_min_version_from_class(*plan, *archive, notes); !bounded)
        return bounded;
    Result<ResourceTree> tree = build_resources(*plan);
    if (!tree) return tree.failure();
    if (Status installed = install_resources(*image, *tree); !installed) return installed;

    Result<OutputFile> out = OutputFile::create_beside(plan->out);
    if (!out) return out.failure();
    if (Status written = out->write(image->bytes()); !written) return written;
    if (Status copied = out->copy_from(*jar, 0, jar->size()); !copied) return copied;
    return out->commit();
}

}  // namespace packer
