// corvanel check: one line per broken rule, status 1 when there is one.
#include <iostream>
#include <string>

#include "packer/base/file_io.h"
#include "packer/cli/verbs.h"
#include "packer/commands/check_command.h"

namespace packer {
namespace {

std::string& check_file() {
    static std::string held;
    return held;
}

}  // namespace

void add_check_options(CLI::App& command) {
    command.add_option("FILE", check_file(), "The launcher file")->required()->type_name("");
}

int run_check(const CLI::App&) {
    const std::string& file = check_file();
    Result<std::vector<std::string>> problems = check_command(path_from_utf8(file));
    if (!problems) return report(problems.message());
    for (const std::string& problem : *problems) report(problem);
    if (!problems->empty()) return kFailedCheck;
    std::cout << file << ": ok\n";
    return 0;
}

}  // namespace packer
