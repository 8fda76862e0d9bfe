#include "tests/packer_wine/program_run.h"

#include "tests/rig/host_process.h"
#include "tests/rig/wine_session.h"

namespace packer_wine {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
    std::string text = rig::read_file(path);
    fs::remove(path);
    return text;
}

}  // namespace

std::string without_carriage_returns(std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

Outcome run_program(const std::vector<std::string>& argv, const fs::path& folder, bool under_wine) {
    rig::HostCommand host;
    // Standard error apart from standard output.
    host.argv = {"sh", "-c", "exec \"$@\" 2>.stderr", "sh"};
    if (under_wine) host.argv.push_back(rig::session().loader);
    host.argv.insert(host.argv.end(), argv.begin(), argv.end());
    host.environment = under_wine ? rig::session().environment : rig::host_environment();
    host.folder = folder;
    host.output = folder / ".stdout";
    const rig::HostResult result = rig::run_host(host, 120000);
    Outcome run;
    run.status = result.timed_out ? -1 : result.status;
    run.out = read_text(folder / ".stdout");
    run.err = read_text(folder / ".stderr");
    if (under_wine) {
        run.out = without_carriage_returns(run.out);
        run.err = without_carriage_returns(run.err);
    }
    return run;
}

}  // namespace packer_wine
