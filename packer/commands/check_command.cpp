#include "packer/commands/check_command.h"

#include "packer/base/file_io.h"
#include "packer/inspect/launcher_checks.h"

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
    return problems;
}

}  // namespace packer
