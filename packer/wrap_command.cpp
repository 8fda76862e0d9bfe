#include "packer/wrap_command.h"

#include "packer/file_io.h"
#include "packer/input_files.h"
#include "packer/jar_check.h"
#include "packer/launcher_image.h"

namespace packer {
namespace {

// The output may not be any input: writing it would destroy what is read.
Status refuse_output_as_input(const PackPlan& plan) {
    const std::filesystem::path& out = plan.files.at(kOutputFile);
    const auto refuse = [&](std::string_view role) {
        return error(display_name(out) + ": is also an input (" + std::string(role) +
                     "); write the output to another file");
    };
    // The output's own key is passed over, since a path is always the same file as itself. The
    // name in the refusal is the option the user would have typed, such as --jar.
    for (const InputFileKind& input : input_files())
        if (input.key != kOutputFile && plan.files.count(input.key) &&
            same_file(out, plan.files.at(input.key)))
            return refuse(input.option);
    if (plan.config && same_file(out, *plan.config)) return refuse("the config file");
    return {};
}

// A stub given by the user replaces the built-in image; the text passed to parse names the
// built-in one in messages, as it has no path.
Result<PeImage> load_stub(const PackPlan& plan) {
    if (!plan.files.count(kStubFile))
        return PeImage::parse(Bytes(kLauncherImage, kLauncherImage + kLauncherImage_size),
                              "the built-in launcher");
    Result<InputFile> file = InputFile::open(plan.files.at(kStubFile));
    if (!file) return file.failure();
    return PeImage::read(*file);
}

}  // namespace

// Sets the configuration entries first, then lets each input kind that has an add_resources
// function read its file and add to the same tree. The first file that fails ends the build.
Result<ResourceTree> build_resources(const PackPlan& plan) {
    ResourceTree tree;
    for (const auto& [id, data] : plan.entries) tree.set(rt::kRcData, id, data);
    for (const InputFileKind& input : input_files())
        if (input.add_resources && plan.files.count(input.key))
            if (Status added = input.add_resources(plan.files.at(input.key), tree); !added)
                return added.failure();
    return tree;
}

Status install_resources(PeImage& image, const ResourceTree& tree) {
    // Has to come before next_section_rva, so that the address is worked out from the sections
    // that remain. It also drops what a packed stub carried behind its image. A later failure
    // leaves `image` already stripped.
    if (Status stripped = image.strip_resources_and_appendix(); !stripped) return stripped;
    const std::uint32_t rva = image.next_section_rva();
    Result<ResourceLayout> layout = lay_out_resources(tree, image.file_alignment());
    if (!layout) return error(image.name() + ": " + layout.message());
    // The section is written for one fixed address, so `rva` must still be where add_section
    // places it; no other section may be added in between.
    Result<Bytes> section = write_resource_section(tree, *layout, rva);
    if (!section) return error(image.name() + ": " + section.message());
    if (Status added = image.add_section(".rsrc", *section, layout->data_end,
                                         pe::kScnInitializedData | pe::kScnRead);
        !added)
        return added;
    // The directory entry is what makes Windows find the resources; its size is the end of the
    // laid-out data, the same length add_section is given.
    image.set_directory(pe::kDirectoryResources, {rva, layout->data_end});
    return {};
}

Status wrap_command(const WrapRequest& request) {
    Result<PackPlan> plan = make_pack_plan(request);
    if (!plan) return plan.failure();
    if (Status distinct = refuse_output_as_input(*plan); !distinct) return distinct;
    Result<PeImage> image = load_stub(*plan);
    if (!image) return image.failure();
    Result<InputFile> jar = InputFile::open(plan->files.at(kJarFile));
    if (!jar) return jar.failure();
    Result<ArchiveInfo> archive = inspect_archive(*jar, 0);
    if (!archive) return archive.failure();
    Result<ResourceTree> tree = build_resources(*plan);
    if (!tree) return tree.failure();
    if (Status installed = install_resources(*image, *tree); !installed) return installed;

    Result<OutputFile> out = OutputFile::create_beside(plan->files.at(kOutputFile));
    if (!out) return out.failure();
    if (Status written = out->write(image->bytes()); !written) return written;
    if (Status copied = out->copy_from(*jar, 0, jar->size()); !copied) return copied;
    return out->commit();
}

}  // namespace packer
