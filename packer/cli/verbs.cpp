#include "packer/cli/verbs.h"

#include <iostream>

namespace packer {
namespace {

constexpr Verb kVerbs[] = {
#define VERB(name, help) {#name, help, add_##name##_options, run_##name},
#include "packer/cli/verbs.def"
#undef VERB
};

}  // namespace

std::span<const Verb> verbs() { return kVerbs; }

int report(const std::string& message, int status) {
    std::cerr << message << "\n";
    return status;
}

int report_written(const Result<std::vector<std::string>>& done) {
    if (!done) return report(done.message());
    for (const std::string& warning : *done) std::cerr << "warning: " << warning << "\n";
    return 0;
}

}  // namespace packer
