#include "packer/launcher_file.h"

#include <algorithm>

#include "packer/config_values.h"
#include "packer/resource_tree.h"
#include "packer/windows1252.h"

namespace packer {
namespace {

std::optional<std::pair<std::uint32_t, std::uint32_t>> icon_size(ByteView data) {
    static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (data.size() >= 24 && std::equal(std::begin(kPng), std::end(kPng), data.begin())) {
        const auto big_endian = [&](std::size_t at) {
            return std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 |
                   std::uint32_t{data[at + 2]} << 8 | data[at + 3];
        };
        return std::pair{big_endian(16), big_endian(20)};
    }
    // A bitmap icon's header counts the mask in its height.
    if (data.size() >= 40 && read_u32(data, 0) == 40)
        return std::pair{read_u32(data, 4), static_cast<std::uint32_t>(read_i32(data, 8) / 2)};
    return std::nullopt;
}

void add_entry(LauncherReport& report, const ResourceKey& key, const Bytes& data) {
    EntryReport entry;
    entry.id = key.id;
    entry.language = key.language;
    const EntryInfo* info = entry_by_id(key.id);
    entry.name = info ? std::string(info->name) : "raw";
    const auto nul = std::find(data.begin(), data.end(), std::uint8_t{0});
    entry.value = windows1252_to_utf8(std::string(data.begin(), nul));
    entry.data = data;
    entry.warnings = entry_warnings(key.id, data);
    if (key.language != rt::kLanguage)
        entry.warnings.push_back("is stored under language " + std::to_string(key.language) +
                                 ", so the launcher never finds it (it looks under 0x400)");
    report.entries.push_back(std::move(entry));
}

void describe_resources(LauncherReport& report, const ResourceTree& tree) {
    for (const auto& [key, data] : tree.resources()) {
        if (key.type == rt::kRcData) {
            add_entry(report, key, data);
        } else if (key.type == rt::kIcon) {
            IconReport icon{key.id, static_cast<std::uint32_t>(data.size()), {}, {}};
            if (auto size = icon_size(data)) icon.width = size->first, icon.height = size->second;
            report.icons.push_back(icon);
        } else if (key.type == rt::kGroupIcon) {
            std::optional<std::vector<GroupMember>> members = parse_group_icon(data);
            if (!members)
                report.warnings.push_back("icon group " + std::to_string(key.id) + " is malformed");
            report.icon_groups.push_back({key.id, members.value_or(std::vector<GroupMember>{})});
            for (const GroupMember& member : members.value_or(std::vector<GroupMember>{}))
                if (!tree.find(rt::kIcon, member.icon_id, key.language))
                    report.warnings.push_back("icon group " + std::to_string(key.id) +
                                              " names icon " + std::to_string(member.icon_id) +
                                              ", which is missing");
        } else if (key.type == rt::kBitmap && key.id == kSplashBitmapId &&
                   key.language == rt::kLanguage) {
            report.splash =
                SplashReport{static_cast<std::uint32_t>(data.size()), read_dib_info(data)};
            if (!report.splash->info)
                report.warnings.push_back("the splash bitmap (106) is not a readable bitmap");
        } else {
            report.other_resources.push_back(key);
        }
    }
    const Bytes* splash_flag = tree.find(rt::kRcData, kSplashEntry);
    if (splash_flag &&
        flag_is_on(std::string(splash_flag->begin(),
                               std::find(splash_flag->begin(), splash_flag->end(), 0)))) {
        if (!report.splash)
            report.warnings.push_back("the splash is on (104) but there is no splash bitmap (106)");
        if (!tree.find(rt::kRcData, kSplashTimeoutEntry))
            report.warnings.push_back(
                "the splash is on (104) but there is no splash timeout (107)");
    }
}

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
        describe_resources(report, launcher.resources->tree);
    }

    Result<ArchiveInfo> archive = inspect_archive(*file, report.image_size);
    if (archive)
        report.archive = *archive;
    else if (file->size() == report.image_size)
        report.warnings.push_back("no archive follows the image");
    else
        report.warnings.push_back("the appended archive: " +
                                  archive.message().substr(file->name().size() + 2));
    describe_search(report, launcher.resources ? &launcher.resources->tree : nullptr);
    return launcher;
}

}  // namespace packer
