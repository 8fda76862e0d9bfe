/*
 * Gathers all that is wrong with a launcher file into one list. launcher_problems judges the
 * parsed file, and runtime_folder_problem then judges the runtime folder its resources name, if
 * that folder exists. A file that opens but does not parse ends the work early, with the parse
 * message as the only entry.
 */
#include "packer/commands/check_command.h"

#include "packer/base/file_io.h"
#include "packer/inspect/launcher_checks.h"
#include "packer/inspect/runtime_folder.h"

namespace packer {

Result<std::vector<std::string>> check_command(const std::filesystem::path& path) {
    Result<InputFile> opened = InputFile::open(path);
    if (!opened) return opened.failure();
    const std::string name = opened->name();
    Result<LauncherFile> file = read_launcher_file(path);
    if (!file) return std::vector<std::string>{file.message()};
    std::vector<std::string> problems;
    for (const std::string& problem : launcher_problems(*file))
        problems.push_back(name + ": " + problem);
    // The runtime beside the file, when one is there yet, is the one it starts.
    if (file->resources) {
        const ResourceTree& tree = file->resources->tree;
        // With an error code, is_directory does not throw: a folder that cannot be looked up
        // counts as absent.
        std::error_code code;
        if (std::optional<std::filesystem::path> folder = bundled_runtime_folder(tree, path);
            folder && std::filesystem::is_directory(*folder, code))
            if (std::optional<std::string> problem =
                    runtime_folder_problem(*folder, runtime_bits_entry(tree)))
                problems.push_back(*problem);
    }
    return problems;
}

}  // namespace packer
