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
}

}  // namespace
