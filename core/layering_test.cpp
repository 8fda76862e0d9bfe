// The folders form layers that read top-down: launcher/ (the start and the
// launch sequence) on top, the features (config/, runtime/, splash/) below
// it, and core/ (text helpers, the launch state, the error display) with
// the platform layer at the bottom. A file includes only its own layer and
// those below: nothing outside launcher/ includes a launcher/ header (but
// the image's entry point, which calls the process start), and core/
// includes nothing but core/, the platform's headers and the capacities.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = CORVANEL_SOURCE_DIR;

struct Include {
    std::string file;  // relative to the source folder
    std::string header;
};

// Every project include ("folder/name.h") of the C++ files below `folder`.
std::vector<Include> includes_below(const std::string& folder) {
    std::vector<Include> out;
    const std::regex include_line(R"re(^\s*#\s*include\s+"([^"]+)")re");
    for (const auto& entry : fs::recursive_directory_iterator(kSource / folder)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".h" && extension != ".cpp" && extension != ".def") continue;
        std::ifstream in(entry.path());
        std::smatch match;
        for (std::string line; std::getline(in, line);)
            if (std::regex_search(line, match, include_line))
                out.push_back({fs::relative(entry.path(), kSource).generic_string(), match[1]});
    }
    return out;
}

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

TEST(Layering, NothingBelowTheLauncherIncludesALauncherHeader) {
    std::vector<std::string> wrong;
    for (const char* folder : {"core", "config", "runtime", "splash", "platform", "packer"}) {
        for (const Include& include : includes_below(folder)) {
            if (include.file == "platform/win32/entry_win32.cpp") continue;
            if (starts_with(include.header, "launcher/"))
                wrong.push_back(include.file + " includes " + include.header);
        }
    }
    EXPECT_THAT(wrong, ::testing::IsEmpty());
}

TEST(Layering, CoreIncludesOnlyCoreThePlatformAndTheCapacities) {
    std::vector<std::string> wrong;
    for (const Include& include : includes_below("core")) {
        const bool allowed = starts_with(include.header, "core/") ||
                             starts_with(include.header, "platform/") ||
                             include.header == "config/capacities.h";
        if (!allowed) wrong.push_back(include.file + " includes " + include.header);
    }
    EXPECT_THAT(wrong, ::testing::IsEmpty());
}

// runtime/ reads one way too: the selection calls the searches, which share
// the registry readers and the executable's path; the download page and the
// private copy sit beside them. A runtime file includes runtime headers of
// lower floors only (and its own); a file of no floor must be given one.
TEST(Layering, RuntimeIncludesRunOneWay) {
    const std::map<std::string, int> floors = {
        {"runtime_selection", 4}, {"runtime_search", 3}, {"private_copy", 3},
        {"installed_runtime", 2}, {"download_page", 2},  {"runtime_exe", 1},
        {"java_runtime", 0},
    };
    // "runtime/installed_runtime.h" and "runtime/private_copy_test.cpp" give
    // "installed_runtime" and "private_copy".
    const auto concept_of = [](const std::string& path) {
        std::string stem = fs::path(path).stem().string();
        for (const char* suffix : {"_test", "_fixture"}) {
            const std::string tail = suffix;
            if (stem.size() > tail.size() &&
                stem.compare(stem.size() - tail.size(), tail.size(), tail) == 0)
                return std::string();  // tests and fixtures may include any
        }
        return stem;
    };
    std::vector<std::string> wrong;
    for (const Include& include : includes_below("runtime")) {
        const std::string own = concept_of(include.file);
        if (own.empty() || !starts_with(include.header, "runtime/")) continue;
        const std::string target = fs::path(include.header).stem().string();
        const auto from = floors.find(own);
        const auto to = floors.find(target);
        if (from == floors.end()) {
            wrong.push_back(include.file + " has no floor");
        } else if (to == floors.end()) {
            wrong.push_back(include.header + " has no floor");
        } else if (target != own && to->second >= from->second) {
            wrong.push_back(include.file + " includes " + include.header);
        }
    }
    EXPECT_THAT(wrong, ::testing::IsEmpty());
}

// The checks above see the includes as written: a folder that is not there
// or a pattern that matches nothing would make them pass on nothing.
TEST(Layering, TheChecksSeeTheIncludes) {
    const std::vector<Include> launcher = includes_below("launcher");
    EXPECT_TRUE(std::any_of(launcher.begin(), launcher.end(), [](const Include& include) {
        return include.file == "launcher/launch_sequence.cpp" &&
               include.header == "splash/splash.h";
    }));
    const std::vector<Include> platform = includes_below("platform");
    EXPECT_TRUE(std::any_of(platform.begin(), platform.end(), [](const Include& include) {
        return include.file == "platform/win32/entry_win32.cpp" &&
               include.header == "launcher/process_start.h";
    }));
    const std::vector<Include> runtime = includes_below("runtime");
    EXPECT_TRUE(std::any_of(runtime.begin(), runtime.end(), [](const Include& include) {
        return include.file == "runtime/runtime_selection.cpp" &&
               include.header == "runtime/runtime_search.h";
    }));
}

}  // namespace
