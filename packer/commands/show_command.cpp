/*
 * Shows what read_launcher_file finds in a launcher, as text or as JSON. describe_report turns the
 * report into one tree of nodes, using describe_section and describe_archive for the parts that
 * repeat or may be absent, and render_text and render_json both start from that tree. The wording,
 * spacing and line ends of the text are kept in the nodes themselves.
 */
#include "packer/commands/show_command.h"

namespace packer {
namespace {

using Shape = Node::Shape;

// The space before the name separates the sections in the text, as in "sections .text .rsrc".
Node describe_section(const SectionHeader& section) {
    return object("",
                  {fact("name", section.name), fact("virtual_address", section.virtual_address),
                   fact("virtual_size", section.virtual_size),
                   fact("raw_offset", section.raw_offset), fact("raw_size", section.raw_size)},
                  " " + section.name);
}

// The wordings join into one phrase, so their order matters: " offset 4096, 1000 bytes, 12
// entries, Main-Class Main". A class version that is not known becomes null.
Node describe_archive(const ArchiveInfo& archive) {
    return object("",
                  {fact("offset", archive.offset, " offset " + std::to_string(archive.offset)),
                   fact("size", archive.size, ", " + std::to_string(archive.size) + " bytes"),
                   fact("entries", archive.entry_count,
                        ", " + std::to_string(archive.entry_count) + " entries"),
                   fact("main_class", archive.main_class, ", Main-Class " + archive.main_class),
                   fact("main_class_version",
                        archive.main_class_major ? nlohmann::json(*archive.main_class_major)
                                                 : nlohmann::json(nullptr))});
}

}  // namespace

Node describe_report(const LauncherReport& report) {
    std::vector<Node> sections;
    for (const SectionHeader& section : report.sections)
        sections.push_back(describe_section(section));
    // Several members share one line of text and must stay in this order: "  image: 4096 bytes in
    // the file, " is continued by "8192 in memory; sections", then by the section names and the
    // line end of the list's frame.
    std::vector<Node> members = {
        fact("file", report.file, report.file + "\n"),
        fact("file_size", report.file_size),
        fact("image_size", report.image_size,
             "  image: " + std::to_string(report.image_size) + " bytes in the file, "),
        fact("size_of_image", report.size_of_image,
             std::to_string(report.size_of_image) + " in memory; sections"),
        framed("sections", Shape::kList, {"", "", "", "\n"}, std::move(sections)),
        fact("flavour", report.flavour, "  flavour: " + report.flavour),
        fact("runtime_exe",
             report.runtime_exe.empty() ? nlohmann::json() : nlohmann::json(report.runtime_exe),
             (report.runtime_exe.empty() ? std::string(", starts no known runtime executable")
                                         : ", starts " + report.runtime_exe) +
                 "\n")};
    members.insert(members.end(), report.resources.kinds.begin(), report.resources.kinds.end());
    // Holds one node or none; the frame's " none" is the wording for the empty case.
    std::vector<Node> archive;
    if (report.archive) archive.push_back(describe_archive(*report.archive));
    members.push_back(
        framed("archive", Shape::kOptional, {"  archive:", " none", "", "\n"}, std::move(archive)));
    members.push_back(describe_signature(report.signature.signature));
    members.push_back(fact("runtime_search", report.runtime_search,
                           "  runtime search: " + report.runtime_search + "\n"));
    std::vector<Node> warnings;
    for (const std::string& warning : report.warnings)
        warnings.push_back(fact("", warning, "  warning: " + warning + "\n"));
    members.push_back(framed("warnings", Shape::kList, {}, std::move(warnings)));
    return object("", std::move(members));
}

void print_report(const LauncherReport& report, std::ostream& out) {
    out << render_text(describe_report(report));
}

std::string report_json(const LauncherReport& report) {
    return render_json(describe_report(report));
}

// A file that cannot be read fails before anything is written to `out`. Warnings are part of the
// report and do not make the command fail.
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
