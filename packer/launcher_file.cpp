/*
 * Opens a launcher, parses its PE image and gathers what the later readers find into one
 * LauncherFile. Failing to open the file or parse the image ends the read; what goes wrong after
 * that becomes a warning in the report. The order matters: the image's end tells where the archive
 * search starts, and the signature is read last because it takes the archive result.
 */
#include "packer/launcher_file.h"

namespace packer {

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

    const DataDirectory directory = launcher.image.directory(pe::kDirectoryResources);
    const SectionHeader* section =
        directory.rva ? launcher.image.section_at(directory.rva) : nullptr;
    if (!directory.rva) {
        report.warnings.push_back("the image has no resources");
    } else if (!section || directory.rva != section->virtual_address) {
        // A directory at 0x5010 in a section at 0x5000 ends here, and its resources stay unread.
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
    // The warnings move to the file-level list and are then cleared here, so they are not held
    // twice.
    report.warnings.insert(report.warnings.end(), report.resources.warnings.begin(),
                           report.resources.warnings.end());
    report.resources.warnings.clear();

    Result<ArchiveInfo> archive = inspect_archive(*file, report.image_size);
    if (archive) report.archive = *archive;
    report.signature = read_signature(*file, launcher.image, report.archive);
    if (archive || report.signature.explains_missing_archive) {
    } else if (file->size() == report.image_size) {
        report.warnings.push_back("no archive follows the image");
    } else {
        // Drops the file name and two separator characters from the failure message: seven
        // characters for "a.exe: ...".
        report.warnings.push_back("the appended archive: " +
                                  archive.message().substr(file->name().size() + 2));
    }
    return launcher;
}

}  // namespace packer
