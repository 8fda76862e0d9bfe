// corvanel show: what a launcher file holds, as text or JSON.
#include <iostream>
#include <string>

#include "packer/base/file_io.h"
#include "packer/cli/verbs.h"
#include "packer/commands/show_command.h"

namespace packer {
namespace {

struct ShowArguments {
    std::string file;
    bool json = false;
};

ShowArguments& arguments() {
    static ShowArguments held;
    return held;
}

}  // namespace

void add_show_options(CLI::App& command) {
    ShowArguments& show = arguments();
    command.add_option("FILE", show.file, "The launcher file")->required()->type_name("");
    command.add_flag("--json", show.json, "Print JSON for scripts");
}

int run_show(const CLI::App&) {
    const ShowArguments& show = arguments();
    Status done = show_command(path_from_utf8(show.file), show.json, std::cout);
    return done ? 0 : report(done.message());
}

}  // namespace packer
