#include "packer/inspect/launcher_file.h"

#include <algorithm>

#include "packer/base/windows1252.h"
#include "packer/image/launcher_image.h"
#include "packer/resources/manifest.h"
#include "packer/settings/config_values.h"
#include "packer/settings/version_window.h"

namespace packer {
namespace {

std::string entry_text(const ResourceTree* tree, std::uint16_t id, bool* present = nullptr) {
    const Bytes* data = tree ? tree->find(rt::kRcData, id) : nullptr;
    if (present) *present = data != nullptr;
    return data ? std::string(data->begin(), std::find(data->begin(), data->end(), 0)) : "";
}

// How the launcher will look for an installed runtime, and whether its
// bounds make a window it can use.
void describe_search(LauncherReport& report, const ResourceTree* tree) {
    bool listed = false;
    const std::string sources = entry_text(tree, kRuntimeSearchEntry, &listed);
    const std::string min = entry_text(tree, kMinVersionEntry);
    const std::string max = entry_text(tree, kMaxVersionEntry);
    report.runtime_search =
        listed ? sources : "legacy (registry keys of old, version names in byte order)";
    if (report.archive && report.archive->main_class_major) {
        const std::string needed = java_version_of_class(*report.archive->main_class_major);
        if (!needed.empty()) {
            report.runtime_search += "; the Main-Class needs Java " + needed;
            if (listed && min == needed) report.runtime_search += ", the min_version set from it";
        }
    }
    if (std::optional<std::string> problem = version_window_problem(listed, min, max))
        report.warnings.push_back(*problem);
}

}  // namespace

Result<LauncherFile> read_launcher_file(const std::filesystem::path& path) {
    Result<InputFile> file = InputFile::open(path);
    if (!file) return file.failure();
    Result<PeImage> image = PeImage::read(*file);
    if (!image) return image.failure();
    LauncherFile launcher{std::move(*image), std::nullopt, {}, {}};
    LauncherReport& report = launcher.report;
    report.file = file->name();
    report.file_size = file->size();
    report.image_size = launcher.image.image_end();
    report.size_of_image = launcher.image.size_of_image();
    report.sections = launcher.image.sections();
    const ImageFlavour flavour = flavour_of(launcher.image);
    report.flavour = flavour.by_subsystem ? std::string(flavour.by_subsystem->name) : "unknown";
    if (flavour.by_runtime_exe) report.runtime_exe = flavour.by_runtime_exe->runtime_exe;

    const DataDirectory directory = launcher.image.directory(pe::kDirectoryResources);
    const SectionHeader* section =
        directory.rva ? launcher.image.section_at(directory.rva) : nullptr;
    if (!directory.rva) {
        report.warnings.push_back("the image has no resources");
    } else if (!section || directory.rva != section->virtual_address) {
        report.warnings.push_back("the resource directory does not start a section");
    } else {
        report.resource_section = *section;
        const Bytes& bytes = launcher.image.bytes();
        launcher.resource_raw.assign(bytes.begin() + section->raw_offset,
                                     bytes.begin() + section->raw_offset + section->raw_size);
        launcher.resources = read_resource_section(launcher.resource_raw, section->virtual_address);
    }
    report.resources =
        describe_resources(launcher.resources ? launcher.resources->tree : ResourceTree{});
    report.warnings.insert(report.warnings.end(), report.resources.warnings.begin(),
                           report.resources.warnings.end());
    report.resources.warnings.clear();
    const Bytes* splash =
        launcher.resources ? launcher.resources->tree.find(rt::kRcData, kSplashEntry) : nullptr;
    if (report.flavour == "console" && splash &&
        flag_is_on(std::string(splash->begin(), std::find(splash->begin(), splash->end(), 0))))
        report.warnings.push_back("the splash is on (104), but the console launcher shows none");
    const Bytes* service =
        launcher.resources ? launcher.resources->tree.find(rt::kRcData, kServiceEntry) : nullptr;
    if (report.flavour == "gui" && service &&
        flag_is_on(std::string(service->begin(), std::find(service->begin(), service->end(), 0))))
        report.warnings.push_back(
            "the service host is on (130), but only the console launcher carries one");
    const ResourceTree* tree = launcher.resources ? &launcher.resources->tree : nullptr;
    if (std::optional<std::string> problem = command_line_problem(
            entry_text(tree, kRuntimeOptionsEntry), entry_text(tree, kAppArgumentsEntry),
            tree ? text_code_page(*tree) : kCodePageUtf8,
            flag_is_on(entry_text(tree, kExpandVariablesEntry))))
        report.warnings.push_back(*problem);
    bool restart = false;
    entry_text(tree, kRestartExitCodeEntry, &restart);
    if (restart && report.flavour != "console" && !flag_is_on(entry_text(tree, kWaitForChildEntry)))
        report.warnings.push_back(
            "restart_exit_code (" + std::to_string(kRestartExitCodeEntry) +
            ") is set, but wait_for_child (" + std::to_string(kWaitForChildEntry) +
            ") is off: the launcher ends before the application and never starts it again");

    Result<ArchiveInfo> archive = inspect_archive(*file, report.image_size);
    if (archive) report.archive = *archive;
    report.signature = read_signature(*file, launcher.image, report.archive);
    if (archive || report.signature.explains_missing_archive) {
    } else if (file->size() == report.image_size) {
        report.warnings.push_back("no archive follows the image");
    } else {
        report.warnings.push_back("the appended archive: " +
                                  archive.message().substr(file->name().size() + 2));
    }
    describe_search(report, launcher.resources ? &launcher.resources->tree : nullptr);
    return launcher;
}

}  // namespace packer
