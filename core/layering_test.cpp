// The folders form layers that read top-down: launcher/ (the start and the
// launch sequence) on top, the features (config/, runtime/, splash/) below
// it, and core/ (text helpers, the launch state, the error display) with
// the platform layer at the bottom. A file includes only its own layer and
// those below: nothing outside launcher/ includes a launcher/ header (but
// the image's entry point, which calls the process start), and core/
// includes nothing but core/, the platform's headers and the capacities.
//
// The packer's folders are floors of their own, top first: cli/ (the
// command line, the one user of CLI11), commands/ (one verb each),
// inspect/ and msi/, settings/ and signing/, resources/, image/ and jar/,
// and base/ at the bottom. A packer file includes its own folder and the
// floors below; folders on one floor stay apart. Tests may include any
// floor to build their cases.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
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

// The packer's floors, top first.
const std::vector<std::vector<std::string>> kPackerFloors = {{"cli"},
                                                             {"commands"},
                                                             {"inspect", "msi"},
                                                             {"settings", "signing"},
                                                             {"resources", "image", "jar"},
                                                             {"base"}};

// The floor of a packer path ("packer/<folder>/..."), or -1.
int packer_floor(const std::string& path) {
    if (!starts_with(path, "packer/")) return -1;
    const std::string rest = path.substr(7);
    const std::size_t slash = rest.find('/');
    if (slash == std::string::npos) return -1;
    const std::string folder = rest.substr(0, slash);
    for (std::size_t floor = 0; floor < kPackerFloors.size(); ++floor)
        for (const std::string& name : kPackerFloors[floor])
            if (name == folder) return static_cast<int>(floor);
    return -1;
}

std::string packer_folder(const std::string& path) { return path.substr(7, path.find('/', 7) - 7); }

bool is_test(const std::string& file) {
    return file.ends_with("_test.cpp") || file.ends_with("test_support.h");
}

// What is wrong with one include of a packer file, or nothing.
std::string packer_include_problem(const Include& include) {
    if (!starts_with(include.header, "packer/")) return "";
    const int from = packer_floor(include.file);
    const int to = packer_floor(include.header);
    if (from < 0) return include.file + " is in no floor of the packer";
    if (to < 0) return include.file + " includes " + include.header + ", which is in no floor";
    if (to < from)
        return include.file + " includes " + include.header + ": " + packer_folder(include.header) +
               "/ is above " + packer_folder(include.file) + "/";
    if (to == from && packer_folder(include.header) != packer_folder(include.file))
        return include.file + " includes " + include.header + ": " + packer_folder(include.header) +
               "/ and " + packer_folder(include.file) + "/ share a floor";
    return "";
}

TEST(Layering, PackerIncludesRunOnlyDownward) {
    std::vector<std::string> wrong;
    for (const Include& include : includes_below("packer")) {
        if (is_test(include.file)) continue;
        if (std::string problem = packer_include_problem(include); !problem.empty())
            wrong.push_back(problem);
    }
    EXPECT_THAT(wrong, ::testing::IsEmpty());
}

// The rule itself, on includes made up for it.
TEST(Layering, AnUpwardPackerIncludeIsNamed) {
    const struct {
        Include include;
        std::string problem;
    } cases[] = {
        {{"packer/commands/wrap_command.cpp", "packer/settings/pack_config.h"}, ""},
        {{"packer/msi/msi_source.h", "packer/msi/msi_settings.h"}, ""},
        {{"packer/settings/pack_config.cpp", "packer/msi/msi_settings.h"},
         "packer/settings/pack_config.cpp includes packer/msi/msi_settings.h: msi/ is above "
         "settings/"},
        {{"packer/base/file_io.cpp", "packer/cli/verbs.h"},
         "packer/base/file_io.cpp includes packer/cli/verbs.h: cli/ is above base/"},
        {{"packer/image/pe_image.cpp", "packer/jar/jar_check.h"},
         "packer/image/pe_image.cpp includes packer/jar/jar_check.h: jar/ and image/ share a "
         "floor"},
        {{"packer/tools/x.cpp", "packer/base/result.h"},
         "packer/tools/x.cpp is in no floor of the packer"},
        {{"packer/base/x.cpp", "packer/result.h"},
         "packer/base/x.cpp includes packer/result.h, which is in no floor"},
    };
    for (const auto& c : cases) EXPECT_EQ(packer_include_problem(c.include), c.problem);
}

// Every folder of the packer is on a floor, and every floor's folder is there.
TEST(Layering, EveryPackerFolderIsOnAFloor) {
    std::set<std::string> folders;
    for (const auto& entry : fs::directory_iterator(kSource / "packer"))
        if (entry.is_directory()) folders.insert(entry.path().filename().string());
    std::set<std::string> floors;
    for (const auto& floor : kPackerFloors) floors.insert(floor.begin(), floor.end());
    EXPECT_EQ(folders, floors);
}

// CLI11 builds the command line in cli/ alone: the library below never sees it.
TEST(Layering, OnlyTheCommandLineIncludesCli11) {
    std::vector<std::string> wrong;
    const std::regex cli_include(R"re(^\s*#\s*include\s+<CLI/)re");
    for (const auto& entry : fs::recursive_directory_iterator(kSource / "packer")) {
        const std::string file = fs::relative(entry.path(), kSource).generic_string();
        if (starts_with(file, "packer/cli/") || !entry.is_regular_file()) continue;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);)
            if (std::regex_search(line, cli_include)) wrong.push_back(file);
    }
    EXPECT_THAT(wrong, ::testing::IsEmpty());
}

// A source and its header are one unit; no units of the packer include each
// other round in a circle (inside one folder too).
TEST(Layering, PackerUnitsFormNoCircle) {
    const auto unit = [](const std::string& path) { return path.substr(0, path.rfind('.')); };
    std::map<std::string, std::set<std::string>> uses;
    for (const Include& include : includes_below("packer")) {
        if (is_test(include.file) || !starts_with(include.header, "packer/")) continue;
        if (unit(include.file) != unit(include.header))
            uses[unit(include.file)].insert(unit(include.header));
    }
    std::map<std::string, int> state;  // 1: on the path, 2: done
    std::vector<std::string> path;
    std::string circle;
    std::function<void(const std::string&)> visit = [&](const std::string& at) {
        state[at] = 1;
        path.push_back(at);
        for (const std::string& next : uses[at]) {
            if (!circle.empty()) break;
            if (state[next] == 1) {
                for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it)
                    circle += *it + " -> ";
                circle += next;
            } else if (state[next] == 0) {
                visit(next);
            }
        }
        path.pop_back();
        state[at] = 2;
    };
    for (const auto& [from, to] : uses)
        if (state[from] == 0 && circle.empty()) visit(from);
    EXPECT_EQ(circle, "");
}

// Each build lists the packer's sources explicitly: every .cpp of packer/
// is in the list once, and every listed file is there.
TEST(Layering, EveryPackerSourceIsListedOnce) {
    std::ifstream in(kSource / "cmake" / "packer_sources.cmake");
    std::string all;  // without its comments
    for (std::string line; std::getline(in, line);) all += line.substr(0, line.find('#')) + "\n";
    std::map<std::string, int> listed;
    const std::regex source(R"re(([a-z_0-9]+/[a-z_0-9]+\.cpp))re");
    for (auto it = std::sregex_iterator(all.begin(), all.end(), source);
         it != std::sregex_iterator(); ++it)
        ++listed["packer/" + (*it)[1].str()];
    std::vector<std::string> wrong;
    for (const auto& entry : fs::recursive_directory_iterator(kSource / "packer")) {
        if (entry.path().extension() != ".cpp") continue;
        const std::string file = fs::relative(entry.path(), kSource).generic_string();
        if (listed[file] != 1)
            wrong.push_back(file + " is listed " + std::to_string(listed[file]) + " times");
        listed.erase(file);
    }
    for (const auto& [file, count] : listed) wrong.push_back(file + " is listed but not there");
    EXPECT_THAT(wrong, ::testing::IsEmpty());
}

}  // namespace
