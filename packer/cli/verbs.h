// The table of the packer's verbs (verbs.def), which main reads to build the
// command line and to run the verb it was given.
#pragma once

#include <CLI/CLI.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "packer/base/result.h"

namespace packer {

struct Verb {
    std::string_view name;
    std::string_view help;
    // Adds the verb's options to its command; what they are parsed into
    // stays with the verb for `run`, which is called once, after parsing.
    void (*add_options)(CLI::App& command);
    int (*run)(const CLI::App& command);
};

#define VERB(name, help)                          \
    void add_##name##_options(CLI::App& command); \
    int run_##name(const CLI::App& command);
#include "packer/cli/verbs.def"
#undef VERB

std::span<const Verb> verbs();

// Exit statuses: a check that found problems, and bad usage or bad input.
constexpr int kFailedCheck = 1;
constexpr int kBadInput = 2;

// Every error leaves through here: one line on standard error.
int report(const std::string& message, int status = kBadInput);

// A written file's outcome: its warnings on standard error, or the error.
int report_written(const Result<std::vector<std::string>>& done);

}  // namespace packer
