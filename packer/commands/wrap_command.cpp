/*
 * Builds a launcher executable with a jar appended. A plan made from the request supplies the
 * launcher image, the resources and the paths; the jar is inspected, the resources are built and
 * put into the image, and image and jar are written one after the other with a checksum over both.
 * Everything that can be refused from the inputs is checked before the output is created. When
 * signing is asked for, the unsigned file goes to a private folder and the signing step produces
 * the output. Warnings are gathered last and returned, since they do not stop the work.
 */
#include "packer/commands/wrap_command.h"

#include <algorithm>

#include "packer/base/file_io.h"
#include "packer/commands/version_warnings.h"
#include "packer/image/launcher_image.h"
#include "packer/image/pe_checksum.h"
#include "packer/jar/jar_check.h"
#include "packer/settings/config_values.h"
#include "packer/settings/input_files.h"
#include "packer/signing/sign_tools.h"

namespace packer {
namespace {

// An entry's text ends at its first zero byte, which must not reach flag_is_on. A missing entry
// counts as off.
bool entry_is_on(const EntryMap& entries, std::uint16_t id) {
    const auto found = entries.find(id);
    return found != entries.end() &&
           flag_is_on(std::string(found->second.begin(),
                                  std::find(found->second.begin(), found->second.end(), 0)));
}

// The output may not be any input: writing it would destroy what is read.
Status refuse_output_as_input(const PackPlan& plan) {
    const std::filesystem::path& out = plan.files.at(kOutputFile);
    const auto refuse = [&](std::string_view role) {
        return error(display_name(out) + ": is also an input (" + std::string(role) +
                     "); write the output to another file");
    };
    // The table of input kinds has a row for the output too, which would match itself and is
    // skipped. The config file is not in the table, so it is compared separately afterwards.
    for (const InputFileKind& input : input_files())
        if (input.key != kOutputFile && plan.files.count(input.key) &&
            same_file(out, plan.files.at(input.key)))
            return refuse(input.option);
    if (plan.config && same_file(out, *plan.config)) return refuse("the config file");
    return {};
}

// A path from the configuration, written with Windows separators, as seen
// from here: empty when it names a drive or a share.
std::filesystem::path local_path(std::string_view windows_path) {
    // "jre\bin" becomes "jre/bin", while "C:\jre" and "\\host\jre" give an empty path because they
    // cannot be looked up from here. The caller treats empty as not found.
    std::string path(windows_path);
    if (path.size() >= 2 && (path[1] == ':' || (path[0] == '\\' && path[1] == '\\'))) return {};
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// What the written file will do that its maker may not expect.
std::vector<std::string> output_warnings(const PackPlan& plan) {
    std::vector<std::string> warnings;
    const std::filesystem::path& out_path = plan.files.at(kOutputFile);
    const std::string out = display_name(out_path);
    if (out_path.extension() != ".exe")
        warnings.push_back(out + ": the name does not end in .exe, which Windows needs to run it");
    const auto text = [&plan](std::uint16_t id) -> std::string {
        const auto found = plan.entries.find(id);
        if (found == plan.entries.end()) return "";
        return std::string(found->second.begin(),
                           std::find(found->second.begin(), found->second.end(), 0));
    };
    // Without min_version the search of old looks at no installed runtime,
    // so it can start only the bundled one; the listed search needs none.
    if (plan.entries.count(kMinVersionEntry) || plan.entries.count(kRuntimeSearchEntry))
        return warnings;
    const std::string runtime_dir = text(kRuntimeDirEntry);
    if (runtime_dir.empty()) {
        warnings.push_back(out +
                           ": starts no runtime: it has neither runtime_dir nor min_version; set "
                           "min_version (\"\" for any version) to use an installed runtime");
        return warnings;
    }
    const std::filesystem::path home = local_path(runtime_dir);
    const std::string exe(built_in_flavour(plan.console).runtime_exe);
    std::error_code code;
    // The error code form of exists does not throw, so a folder that cannot be examined counts as
    // having no runtime and leads to the warning. The path is taken relative to the output's
    // folder, not the current one.
    if (home.empty() || !std::filesystem::exists(out_path.parent_path() / home / "bin" / exe, code))
        warnings.push_back(out + ": starts only the bundled runtime in " + runtime_dir +
                           " (without min_version no installed runtime is searched), and no " +
                           runtime_dir + "\\bin\\" + exe +
                           " is beside it here; put the runtime there or set min_version");
    return warnings;
}

// A stub named by the user takes the place of the built-in launcher, and then the console setting
// has no part in the choice. The built-in bytes are copied, so the changes made to the image later
// do not touch them.
Result<PeImage> load_stub(const PackPlan& plan) {
    if (!plan.files.count(kStubFile)) {
        const LauncherFlavour& flavour = built_in_flavour(plan.console);
        return PeImage::parse(Bytes(flavour.image.begin(), flavour.image.end()),
                              "the built-in " + std::string(flavour.name) + " launcher");
    }
    Result<InputFile> file = InputFile::open(plan.files.at(kStubFile));
    if (!file) return file.failure();
    return PeImage::read(*file);
}

// With the search that entry 114 lists and no min_version given, the lower
// bound is the Java version that the Main-Class's class file needs, so that
// a runtime too old for the application is never started.
Status set_min_version_from_class(PackPlan& plan, const ArchiveInfo& archive, std::ostream* notes) {
    // This changes the plan's entries, so it must run before build_resources copies them into the
    // tree. A bound the user gave is left alone, and a jar whose class version is unknown gets
    // none.
    if (!plan.entries.count(kRuntimeSearchEntry) || plan.entries.count(kMinVersionEntry) ||
        !archive.main_class_major)
        return {};
    const std::string version = java_version_of_class(*archive.main_class_major);
    if (version.empty()) return {};
    const auto max = plan.entries.find(kMaxVersionEntry);
    // The last byte is the entry's ending zero and is dropped. The entry must hold at least that
    // byte, as an empty one would have nothing before its end.
    const std::string max_text =
        max == plan.entries.end() ? "" : std::string(max->second.begin(), max->second.end() - 1);
    // The derived bound is checked against a max_version the user gave, so a conflict stops wrap
    // with the reason instead of storing bounds that do not fit together.
    if (std::optional<std::string> problem = version_window_problem(true, version, max_text))
        return error(display_name(plan.files.at(kJarFile)) + ": its Main-Class " + archive.main_class +
                     " needs Java " + version + ", so " + *problem);
    plan.entries[kMinVersionEntry] = Bytes(version.begin(), version.end());
    plan.entries[kMinVersionEntry].push_back(0);
    if (notes)
        *notes << "min_version = \"" << version << "\": the class file of " << archive.main_class
               << " (version " << *archive.main_class_major << ") needs Java " << version << "\n";
    return {};
}

}  // namespace

// The plan's entries go in first, then what each kind of input adds. A kind whose file is given
// adds that file's resources; one without a file adds its default, unless the plan has it switched
// off. The first failure ends the build.
Result<ResourceTree> build_resources(const PackPlan& plan) {
    ResourceTree tree;
    tree.set_code_page(plan.text_code_page);
    for (const auto& [id, data] : plan.entries) tree.set(rt::kRcData, id, data);
    for (const InputFileKind& input : input_files()) {
        if (input.add_resources && plan.files.count(input.key)) {
            if (Status added = input.add_resources(plan.files.at(input.key), tree); !added)
                return added.failure();
        } else if (input.add_default && !plan.files_off.count(input.key)) {
            if (Status added = input.add_default(plan.settings, tree); !added)
                return added.failure();
        }
    }
    // The output's name is passed along because the version information records it as the original
    // file name. Without version information no such resource is set.
    if (std::optional<VersionInfo> version =
            planned_version_info(plan.settings, plan.files.at(kOutputFile)))
        tree.set(rt::kVersion, kVersionId, write_version_resource(*version));
    return tree;
}

// The order matters: old resources are stripped first because that can change where the next
// section starts, and that address must be known before the section is written, since resource
// data is located by its address in the image.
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
    // The same rva and data_end go to the section and to the directory entry, so the header points
    // at just what was added.
    image.set_directory(pe::kDirectoryResources, {rva, layout->data_end});
    return {};
}

// Returns the warnings on success. notes may be null, and a null sign means the file is left
// unsigned. The plan must name an output and a jar, as both are looked up with at().
Result<std::vector<std::string>> wrap_command(const WrapRequest& request, std::ostream* notes,
                                              const SignOptions* sign) {
    Result<PackPlan> plan = make_pack_plan(request);
    if (!plan) return plan.failure();
    if (Status distinct = refuse_output_as_input(*plan); !distinct) return distinct.failure();
    Result<PeImage> image = load_stub(*plan);
    if (!image) return image.failure();
    Result<InputFile> jar = InputFile::open(plan->files.at(kJarFile));
    if (!jar) return jar.failure();
    Result<ArchiveInfo> archive = inspect_archive(*jar, 0);
    if (!archive) return archive.failure();
    VersionBounds bounds;
    const auto stored = [&plan](std::uint16_t id) -> std::optional<std::string> {
        const auto found = plan->entries.find(id);
        if (found == plan->entries.end()) return std::nullopt;
        return std::string(found->second.begin(),
                           std::find(found->second.begin(), found->second.end(), 0));
    };
    // The bounds are taken before a missing min_version is filled in from the class file, so the
    // warnings speak of what the user set and not of a derived value.
    bounds.min_version = stored(kMinVersionEntry);
    bounds.max_version = stored(kMaxVersionEntry);
    // The legacy search is the one used when no search entry is stored, so its absence is what is
    // tested.
    bounds.legacy = !plan->entries.count(kRuntimeSearchEntry);
    bounds.main_class = archive->main_class;
    if (archive->main_class_major) bounds.needed = java_version_of_class(*archive->main_class_major);
    if (Status bounded = set_min_version_from_class(*plan, *archive, notes); !bounded)
        return bounded.failure();
    Result<ResourceTree> tree = build_resources(*plan);
    if (!tree) return tree.failure();
    // The last checks come before any output file exists, so a refusal up to here leaves nothing
    // to clean up at the output's place.
    if (Status splash = check_planned_files(*plan); !splash) return splash.failure();
    if (Status installed = install_resources(*image, *tree); !installed) return installed.failure();

    // A file to be signed is written to a private folder first, and signed
    // from there onto the output.
    std::optional<PrivateFolder> unsigned_folder;
    std::filesystem::path written_to = plan->files.at(kOutputFile);
    if (sign) {
        Result<PrivateFolder> folder = PrivateFolder::create();
        if (!folder) return folder.failure();
        // The folder is held by a variable outside this block, because the signing step further
        // down still reads the file in it.
        unsigned_folder.emplace(std::move(*folder));
        written_to = unsigned_folder->path() / written_to.filename();
    }
    Result<OutputFile> out = OutputFile::create_beside(written_to);
    if (!out) return out.failure();
    // The checksum of the whole file, summed as it is written and put into
    // its field before the file takes its name.
    PeChecksum sum(image->checksum_offset());
    // The bytes are summed in the order they are written, image and then jar, because the checksum
    // depends on each byte's position and skips its own field by offset.
    sum.add(image->bytes());
    if (Status written = out->write(image->bytes()); !written) return written.failure();
    // The jar is copied whole and unchanged from the file that was opened and inspected above,
    // with each piece added to the sum on its way.
    if (Status copied = out->copy_from(*jar, 0, jar->size(), [&](ByteView d) { sum.add(d); });
        !copied)
        return copied.failure();
    const std::uint32_t value = sum.value();
    // PE fields are stored with the low byte first: 0x0001a2b3 is written as b3 a2 01 00.
    const std::uint8_t field[4] = {
        static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    if (Status summed = out->write_at(image->checksum_offset(), field); !summed)
        return summed.failure();
    if (Status committed = out->commit(); !committed) return committed.failure();
    if (sign)
        if (Status signed_file = sign_launcher_file(written_to, plan->files.at(kOutputFile), *sign);
            !signed_file)
            return error(retold(signed_file.message(), written_to, plan->files.at(kOutputFile)));

    std::vector<std::string> warnings;
    for (const std::string& warning : archive->warnings)
        warnings.push_back(jar->name() + ": " + warning);
    // The runtime shows the manifest's splash image itself under java -jar,
    // so the launcher's splash would be followed, or overlaid, by a second.
    // With splash_hand_over the launcher closes its own when the runtime's
    // shows, which is the choice the warning offers.
    if (plan->files.count("splash") && !archive->splash_screen_image.empty() &&
        !entry_is_on(plan->entries, kSplashHandOverEntry))
        warnings.push_back(jar->name() + ": its manifest names SplashScreen-Image " +
                           archive->splash_screen_image +
                           ", which the runtime shows after the launcher's splash: two splashes; "
                           "drop one (leave out splash, or the manifest's SplashScreen-Image), "
                           "or set splash_hand_over = true to close the launcher's when the "
                           "runtime's shows");
    for (std::string& warning : output_warnings(*plan)) warnings.push_back(std::move(warning));
    // These use the bounds saved at the start, not the plan's entries, which may hold a derived
    // min_version by now.
    for (std::string& warning : version_warnings(bounds)) warnings.push_back(std::move(warning));
    for (std::string& warning : packer_settings_warnings(plan->settings))
        warnings.push_back(std::move(warning));
    return warnings;
}

}  // namespace packer
