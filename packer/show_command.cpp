#include "packer/show_command.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "packer/resource_reader.h"

namespace packer {
namespace {

std::string hex_bytes(const Bytes& data) {
    std::string out;
    char pair[3];
    for (const std::uint8_t byte : data) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        out += pair;
    }
    return out;
}

std::string quote(const std::string& value) {
    return nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string icon_text(const IconReport& icon) {
    std::string text = std::to_string(icon.id) + " (";
    if (icon.width)
        text += std::to_string(*icon.width) + " x " + std::to_string(*icon.height) + ", ";
    return text + std::to_string(icon.size) + " bytes)";
}

}  // namespace

void print_report(const LauncherReport& report, std::ostream& out) {
    out << report.file << "\n";
    out << "  image: " << report.image_size << " bytes in the file, " << report.size_of_image
        << " in memory; sections";
    for (const SectionHeader& section : report.sections) out << " " << section.name;
    out << "\n  entries:";
    if (report.entries.empty()) out << " none";
    out << "\n";
    for (const EntryReport& entry : report.entries) {
        char head[64];
        std::snprintf(head, sizeof head, "    %5u %-26s ", entry.id, entry.name.c_str());
        out << head << quote(entry.value) << "\n";
        for (const std::string& warning : entry.warnings)
            out << "          warning: " << warning << "\n";
    }
    out << "  runtime search: " << report.runtime_search << "\n";
    out << "  icons:";
    if (report.icons.empty()) out << " none";
    for (const IconReport& icon : report.icons) out << " " << icon_text(icon);
    for (const IconGroupReport& group : report.icon_groups) {
        out << "; group " << group.id << " of";
        for (const GroupMember& member : group.members) out << " " << member.icon_id;
    }
    out << "\n  splash: ";
    if (!report.splash)
        out << "none";
    else if (report.splash->info)
        out << report.splash->info->width << " x " << std::abs(report.splash->info->height) << ", "
            << report.splash->info->bit_count << " bits per pixel, " << report.splash->size
            << " bytes";
    else
        out << report.splash->size << " bytes, unreadable";
    out << "\n";
    for (const ResourceKey& key : report.other_resources)
        out << "  other resource: " << describe(key) << "\n";
    out << "  archive: ";
    if (report.archive)
        out << "offset " << report.archive->offset << ", " << report.archive->size << " bytes, "
            << report.archive->entry_count << " entries, Main-Class " << report.archive->main_class;
    else
        out << "none";
    out << "\n";
    for (const std::string& warning : report.warnings) out << "  warning: " << warning << "\n";
}

std::string report_json(const LauncherReport& report) {
    using nlohmann::json;
    json root;
    root["file"] = report.file;
    root["file_size"] = report.file_size;
    root["image_size"] = report.image_size;
    root["size_of_image"] = report.size_of_image;
    root["sections"] = json::array();
    for (const SectionHeader& section : report.sections)
        root["sections"].push_back({{"name", section.name},
                                    {"virtual_address", section.virtual_address},
                                    {"virtual_size", section.virtual_size},
                                    {"raw_offset", section.raw_offset},
                                    {"raw_size", section.raw_size}});
    root["entries"] = json::array();
    for (const EntryReport& entry : report.entries)
        root["entries"].push_back({{"id", entry.id},
                                   {"name", entry.name},
                                   {"language", entry.language},
                                   {"value", entry.value},
                                   {"hex", hex_bytes(entry.data)},
                                   {"size", entry.data.size()},
                                   {"warnings", entry.warnings}});
    root["icons"] = json::array();
    for (const IconReport& icon : report.icons) {
        json item = {{"id", icon.id}, {"size", icon.size}};
        if (icon.width) item["width"] = *icon.width, item["height"] = *icon.height;
        root["icons"].push_back(item);
    }
    root["icon_groups"] = json::array();
    for (const IconGroupReport& group : report.icon_groups) {
        json members = json::array();
        for (const GroupMember& member : group.members)
            members.push_back({{"icon_id", member.icon_id},
                               {"width", member.width},
                               {"height", member.height},
                               {"bit_count", member.bit_count},
                               {"size", member.size}});
        root["icon_groups"].push_back({{"id", group.id}, {"members", members}});
    }
    root["splash"] = nullptr;
    if (report.splash) {
        json splash = {{"size", report.splash->size}};
        if (report.splash->info) {
            splash["width"] = report.splash->info->width;
            splash["height"] = std::abs(report.splash->info->height);
            splash["bit_count"] = report.splash->info->bit_count;
        }
        root["splash"] = splash;
    }
    root["other_resources"] = json::array();
    for (const ResourceKey& key : report.other_resources)
        root["other_resources"].push_back(
            {{"type", key.type}, {"id", key.id}, {"language", key.language}});
    root["archive"] = nullptr;
    if (report.archive)
        root["archive"] = {{"offset", report.archive->offset},
                           {"size", report.archive->size},
                           {"entries", report.archive->entry_count},
                           {"main_class", report.archive->main_class}};
    if (report.archive && report.archive->main_class_major)
        root["archive"]["main_class_version"] = *report.archive->main_class_major;
    root["runtime_search"] = report.runtime_search;
    root["warnings"] = report.warnings;
    return root.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// A file that cannot be read returns its failure before anything is written to out.
Status show_command(const std::filesystem::path& path, bool json, std::ostream& out) {
    Result<LauncherFile> file = read_launcher_file(path);
    if (!file) return file.failure();
    if (json)
        out << report_json(file->report);
    else
        print_report(file->report, out);
    return {};
}

}  // namespace packer
