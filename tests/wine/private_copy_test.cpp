// The private runtime copy under Wine, with real files and processes: several
// launchers on one runtime home at the same moment, a copy kept by its
// running child, and the homes where no copy can be made.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/rig/host_process.h"
#include "tests/rig/rig.h"

namespace rig {
namespace {

using ::testing::UnorderedElementsAreArray;

// Identity of a file on the host: a copy made again or overwritten changes it.
struct FileIdentity {
    ino_t inode = 0;
    int64_t modified_ns = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identity_of(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return {};
    return {status.st_ino,
            static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

// A runtime update writes new files in bin's place (a hard link beside the
// copy keeps naming the old one); writing into the old file would change
// every link to it.
void replace_file(const fs::path& path, const std::string& bytes) {
    const fs::path fresh = path.string() + ".new";
    write_file(fresh, bytes);
    fs::rename(fresh, path);
}

// The inode of a host file (0 when there is none): two names of one inode
// are hard links.
ino_t inode_of(const fs::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// The bytes that the files below `folder` take on disk, each inode counted
// once and none of `besides`'s.
uint64_t disk_bytes(const fs::path& folder, const std::set<ino_t>& besides = {}) {
    std::set<ino_t> seen = besides;
    uint64_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat status {};
        if (::lstat(entry.path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        if (seen.insert(status.st_ino).second) bytes += static_cast<uint64_t>(status.st_blocks) * 512;
    }
    return bytes;
}

// The stand-in runtime's libraries, which the copy folder holds beside the
// copies.
const std::vector<std::string> kLibraries = {"jli.dll", "java.dll"};

// `names` and the runtime's libraries.
std::vector<std::string> with_libraries(std::vector<std::string> names) {
    names.insert(names.end(), kLibraries.begin(), kLibraries.end());
    return names;
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::is_directory(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

class PrivateCopyWineTest : public WineTest {
   protected:
    void SetUp() override {
        WineTest::SetUp();
        if (HasFatalFailure()) return;
        install_standin(home());
        Pack base;
        base.out = folder() / "base.exe";
        base.entries = {{101, win("jre")}, {110, "true"}};
        pack(base);
    }
    void TearDown() override {
        for (const fs::path& path : immutable_files_) set_immutable(path, false);
        if (immutable_) {
            HostCommand undo;
            undo.argv = {"chattr", "-i", home().string()};
            undo.environment = host_environment();
            run_host(undo, 10000);
        }
        WineTest::TearDown();
    }

    fs::path home() const { return folder() / "jre"; }

    // chattr +i or -i on a host file (as root, which Wine runs as here);
    // true when it took.
    bool set_immutable(const fs::path& path, bool on) {
        if (!fs::exists(path)) return false;
        HostCommand command;
        command.argv = {"chattr", on ? "+i" : "-i", path.string()};
        command.environment = host_environment();
        const bool done = ::geteuid() == 0 && run_host(command, 10000).status == 0;
        if (done && on) immutable_files_.push_back(path);
        return done;
    }
    fs::path copy_folder() const { return home() / "corvanel-tmp"; }
    std::string copy_of(const std::string& name) const { return win("jre\\corvanel-tmp\\" + name); }
    std::string own_javaw() const { return win("jre\\bin\\javaw.exe"); }

    // A launcher of this name, configured for the test's runtime home with
    // the copy on.
    fs::path launcher(const std::string& name) {
        fs::create_directories(folder() / "apps");
        fs::path path = folder() / "apps" / name;
        fs::copy_file(folder() / "base.exe", path, fs::copy_options::overwrite_existing);
        return path;
    }

    // The module of each start recorded so far, waiting for `count`.
    std::vector<std::string> started_modules(size_t count) {
        std::vector<std::string> modules;
        for (const RuntimeStart& start : runtime_starts(count, 20000))
            modules.push_back(start.module);
        return modules;
    }
    // Each start ran from the copy named after the launcher whose path
    // follows -jar, and got that path exactly so.
    void expect_each_from_its_own_copy(const std::vector<RuntimeStart>& starts) {
        static const std::regex form(R"re("([^"]*)" -jar "([^"]*)")re");
        for (const RuntimeStart& start : starts) {
            std::smatch parts;
            ASSERT_TRUE(std::regex_match(start.command_line, parts, form)) << start.command_line;
            const std::string launcher_path = parts[2];
            const std::string name = launcher_path.substr(launcher_path.rfind('\\') + 1);
            EXPECT_EQ(launcher_path, windows_path(folder() / "apps" / name));
            EXPECT_EQ(start.module, copy_of(name));
            EXPECT_EQ(parts[1], start.module);
        }
    }

    // The module of the `n`th start (1-based), waiting for it.
    std::string module_of_start(size_t n) {
        std::vector<std::string> modules = started_modules(n);
        return modules.size() >= n ? modules[n - 1] : "(no start recorded)";
    }

    bool immutable_ = false;
    std::vector<fs::path> immutable_files_;
};

// Two launchers, then eight, at the same moment on one home. The children
// of the first two still run while the eight clean up: their copies stay
// and the eight's app1 and app2 start from them again.
TEST_F(PrivateCopyWineTest, TwoThenEightLaunchersAtOnceEachStartFromACopyNamedAfterIt) {
    std::vector<fs::path> launchers;
    std::vector<std::string> names;
    for (int i = 1; i <= 8; ++i) {
        names.push_back("app" + std::to_string(i) + ".exe");
        launchers.push_back(launcher(names.back()));
    }

    std::vector<fs::path> first_two(launchers.begin(), launchers.begin() + 2);
    EXPECT_THAT(start_together(first_two, {{"STANDIN_SLEEP_MS", "15000"}}),
                ::testing::Each(std::string("exit 0")));
    std::vector<RuntimeStart> first = runtime_starts(2, 20000);
    ASSERT_EQ(first.size(), 2u);
    expect_each_from_its_own_copy(first);
    EXPECT_NE(first[0].module, first[1].module);
    const FileIdentity app1 = identity_of(copy_folder() / "app1.exe");
    const FileIdentity app2 = identity_of(copy_folder() / "app2.exe");

    EXPECT_THAT(start_together(launchers, {{"STANDIN_SLEEP_MS", "1000"}}),
                ::testing::Each(std::string("exit 0")));
    std::vector<RuntimeStart> all = runtime_starts(10, 20000);
    ASSERT_EQ(all.size(), 10u);
    expect_each_from_its_own_copy(all);
    std::vector<std::string> modules;
    for (const RuntimeStart& start : all) modules.push_back(start.module);
    std::vector<std::string> expected;
    for (const std::string& name : names) expected.push_back(copy_of(name));
    EXPECT_THAT(std::vector<std::string>(modules.begin() + 2, modules.end()),
                UnorderedElementsAreArray(expected));
    // Neither deleted by the clean-ups nor overwritten: reused as they were.
    EXPECT_EQ(identity_of(copy_folder() / "app1.exe"), app1);
    EXPECT_EQ(identity_of(copy_folder() / "app2.exe"), app2);
    EXPECT_THAT(names_in(copy_folder()), UnorderedElementsAreArray(with_libraries(names)));
}

// Rounds of eight at once after the children of the round before have
// ended: every launcher's clean-up deletes the others' old copies while they
// copy afresh, the moment a copy not yet running is most exposed.
TEST_F(PrivateCopyWineTest, RoundsOfEightAtOnceOverOldCopiesNeverFailAndNeverFallBack) {
    std::vector<fs::path> launchers;
    std::vector<std::string> expected;
    for (int i = 1; i <= 8; ++i) {
        launchers.push_back(launcher("app" + std::to_string(i) + ".exe"));
        expected.push_back(copy_of("app" + std::to_string(i) + ".exe"));
    }
    const int kRounds = 5;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(round);
        fs::remove(standin_record());
        std::vector<std::string> outcomes = start_together(launchers, {});
        EXPECT_THAT(outcomes, ::testing::Each(std::string("exit 0")));
        std::vector<RuntimeStart> starts = runtime_starts(8, 20000);
        expect_each_from_its_own_copy(starts);
        std::vector<std::string> modules;
        for (const RuntimeStart& start : starts) modules.push_back(start.module);
        EXPECT_THAT(modules, UnorderedElementsAreArray(expected));
        int from_copies = 0;
        for (const std::string& module : modules)
            from_copies += module.find("corvanel-tmp") != std::string::npos;
        std::printf("round %d: 8 launchers, %d ended with 0, %d children from their own copy\n",
                    round, static_cast<int>(std::count(outcomes.begin(), outcomes.end(), "exit 0")),
                    from_copies);
        // This round's children end, so that the next round's clean-ups can
        // delete their copies.
        std::vector<uint32_t> children;
        for (const RuntimeStart& start : starts) children.push_back(start.pid);
        EXPECT_TRUE(wait_for_end(children, 30000)) << "a child of round " << round << " runs on";
    }
}

TEST_F(PrivateCopyWineTest, ACopyInUseSurvivesTheCleanUpAndIsReusedWhileItIsJavawsFile) {
    const fs::path app = launcher("app.exe");
    const fs::path other = launcher("other.exe");

    Report first = launch(app, "", "", {{"STANDIN_SLEEP_MS", "20000"}});
    EXPECT_EQ(first.exit_status, 0u);
    ASSERT_EQ(module_of_start(1), copy_of("app.exe"));
    const FileIdentity running = identity_of(copy_folder() / "app.exe");

    // Another launcher's clean-up cannot delete the running copy.
    Report second = launch(other);
    EXPECT_EQ(second.exit_status, 0u);
    EXPECT_EQ(module_of_start(2), copy_of("other.exe"));
    EXPECT_EQ(identity_of(copy_folder() / "app.exe"), running);
    // other.exe's child ends right after its record; on a loaded machine it
    // may take a while, and until then its copy is in use.
    std::vector<RuntimeStart> starts = runtime_starts(2);
    ASSERT_EQ(starts.size(), 2u);
    ASSERT_TRUE(wait_for_end({starts[1].pid}, 30000)) << "other.exe's child runs on";
    EXPECT_FALSE(wait_for_end({starts[0].pid}, 500)) << "app.exe's child has ended early";

    // The same launcher again: the running copy is javaw.exe's file and is
    // started again. other.exe's copy is a name of the same file, which
    // cannot go while a process runs from any of its names (app.exe's
    // child): it stays, and goes with a clean-up once none runs.
    Report third = launch(app);
    EXPECT_EQ(third.exit_status, 0u);
    EXPECT_EQ(module_of_start(3), copy_of("app.exe"));
    EXPECT_EQ(identity_of(copy_folder() / "app.exe"), running);
    EXPECT_THAT(names_in(copy_folder()),
                UnorderedElementsAreArray(with_libraries({"app.exe", "other.exe"})));
    EXPECT_EQ(inode_of(copy_folder() / "other.exe"), inode_of(home() / "bin" / "javaw.exe"));

    // A runtime update replaced javaw.exe: the running copy is a link to the
    // old file, which cannot be replaced while it runs, so the runtime's own
    // executable is started.
    std::string javaw = read_file(home() / "bin" / "javaw.exe");
    replace_file(home() / "bin" / "javaw.exe", javaw);
    Report fourth = launch(app);
    EXPECT_EQ(fourth.exit_status, 0u);
    EXPECT_TRUE(fourth.messages.empty());
    EXPECT_EQ(module_of_start(4), own_javaw());
    for (const Report& report : {first, second, third}) EXPECT_TRUE(report.messages.empty());
}

// The clean-up deletes the files that match *.exe, whatever their letter
// case, and leaves other files, folders (one named like an executable too)
// and a read-only file (Wine shows a file without write permission as
// read-only, and refuses its deletion even to root).
TEST_F(PrivateCopyWineTest, TheCleanUpDeletesOldExecutablesAndLeavesEverythingElse) {
    for (const char* name : {"a.exe", "B.EXE", "notes.txt", "sub/inner.exe", "ro.exe"}) {
        write_file(copy_folder() / name, "old");
    }
    fs::create_directories(copy_folder() / "dir.exe");
    fs::permissions(copy_folder() / "ro.exe",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    Report run = launch(launcher("app.exe"));
    EXPECT_EQ(run.exit_status, 0u);
    EXPECT_EQ(module_of_start(1), copy_of("app.exe"));
    EXPECT_THAT(names_in(copy_folder()),
                UnorderedElementsAreArray(
                    with_libraries({"app.exe", "notes.txt", "sub", "dir.exe", "ro.exe"})));
    EXPECT_TRUE(fs::exists(copy_folder() / "sub" / "inner.exe"));
}

// A home in which nothing can be created. Wine running as root writes
// wherever root may, and it keeps a folder's read-only attribute without
// acting on it (as Windows does), so the home is made immutable on the host
// (chattr +i, which binds root too); as another user, taking away the write
// permission does.
TEST_F(PrivateCopyWineTest, AReadOnlyHomeFallsBackToTheRuntimesOwnExecutable) {
    const fs::path app = launcher("app.exe");
    HostCommand protect;
    protect.environment = host_environment();
    if (::geteuid() == 0) {
        protect.argv = {"chattr", "+i", home().string()};
        immutable_ = run_host(protect, 10000).status == 0;
    } else {
        protect.argv = {"chmod", "a-w", home().string()};
        run_host(protect, 10000);
    }
    {
        std::ofstream probe(home() / "probe");
        if (probe) GTEST_SKIP() << "cannot make the runtime home read-only on this file system";
    }

    Report run = launch(app);
    EXPECT_EQ(run.exit_status, 0u);
    EXPECT_TRUE(run.messages.empty());
    EXPECT_EQ(module_of_start(1), own_javaw());
    EXPECT_FALSE(fs::exists(copy_folder()));
}

TEST_F(PrivateCopyWineTest, AFileNamedLikeTheCopyFolderFallsBackToTheRuntimesOwnExecutable) {
    write_file(copy_folder(), "not a folder");

    Report run = launch(launcher("app.exe"));
    EXPECT_EQ(run.exit_status, 0u);
    EXPECT_TRUE(run.messages.empty());
    std::vector<RuntimeStart> starts = runtime_starts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].module, own_javaw());
    // The runtime's own executable finds its libraries beside it.
    EXPECT_EQ(starts[0].jli, win("jre\\bin\\jli.dll"));
    EXPECT_EQ(starts[0].later, win("jre\\bin\\java.dll"));
    EXPECT_EQ(starts[0].home, win("jre"));
    EXPECT_EQ(read_file(copy_folder()), "not a folder");
}

// The stand-in imports jli.dll and loads java.dll by name, as a runtime
// does. Started from the copy folder it must take both from beside the
// copy (copies of bin's), never the ones planted beside the launcher, in
// the current folder or on PATH, and find its home as the copy folder's
// parent.
TEST_F(PrivateCopyWineTest, TheCopysChildLoadsTheRuntimesLibrariesAndNeverAPlantedOne) {
    for (const char* planted : {"apps", "elsewhere", "on path"}) {
        for (const std::string& library : kLibraries) {
            fs::create_directories(folder() / planted);
            fs::copy_file(home() / "bin" / library, folder() / planted / library);
        }
    }
    Pack changing;
    changing.out = folder() / "apps" / "changing.exe";
    changing.entries = {{101, win("jre")}, {109, "true"}, {110, "true"}};
    pack(changing);
    struct Case {
        const char* what;
        fs::path launcher;
        std::string started_in;  // the launcher's current folder
        std::string child_folder;
    };
    const Case cases[] = {
        {"started in another folder", launcher("app.exe"), win("elsewhere"), win("elsewhere")},
        {"the launcher's folder made current", changing.out, win("elsewhere"), win("apps")},
        {"started in the launcher's folder", launcher("app.exe"), win("apps"), win("apps")},
    };
    const std::map<std::string, std::string> path = {
        {"PATH", win("on path") + ";C:\\windows\\system32;C:\\windows"}};
    size_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Report run = launch(c.launcher, "", c.started_in, path);
        EXPECT_EQ(run.exit_status, 0u);
        EXPECT_TRUE(run.messages.empty());
        std::vector<RuntimeStart> starts = runtime_starts(++count);
        ASSERT_EQ(starts.size(), count) << "the child did not start";
        const RuntimeStart& start = starts.back();
        EXPECT_EQ(start.module, copy_of(c.launcher.filename().string()));
        EXPECT_EQ(start.current_folder, c.child_folder);
        EXPECT_EQ(start.jli, copy_of("jli.dll"));
        EXPECT_EQ(start.later, copy_of("java.dll"));
        EXPECT_EQ(start.later_error, 0u);
        EXPECT_EQ(start.home, win("jre"));
        ASSERT_TRUE(wait_for_end({start.pid}, 30000));
    }
}

// A runtime update that keeps the sizes and times: the copy and the library
// beside it are linked again to the new files, told by their identity.
TEST_F(PrivateCopyWineTest, TheCopyIsRefreshedWhenBinsFilesAreReplacedKeepingSizeAndTime) {
    const fs::path app = launcher("app.exe");
    Report first = launch(app);
    EXPECT_EQ(first.exit_status, 0u);
    std::vector<RuntimeStart> starts = runtime_starts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].later, copy_of("java.dll"));
    ASSERT_TRUE(wait_for_end({starts[0].pid}, 30000));
    const FileIdentity jli = identity_of(copy_folder() / "jli.dll");

    struct Case {
        const char* what;
        fs::path changed;
        fs::path copy;
    };
    const Case cases[] = {
        {"java.dll", home() / "bin" / "java.dll", copy_folder() / "java.dll"},
        {"javaw.exe", home() / "bin" / "javaw.exe", copy_folder() / "app.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto time = fs::last_write_time(c.changed);
        std::string bytes = read_file(c.changed);
        ASSERT_EQ(bytes.back(), '\0');
        bytes.back() = '\1';  // padding in these images: the program still loads
        replace_file(c.changed, bytes);
        fs::last_write_time(c.changed, time);
        ASSERT_NE(read_file(c.copy), read_file(c.changed));
        Report again = launch(app);
        EXPECT_EQ(again.exit_status, 0u);
        starts = runtime_starts(starts.size() + 1);
        const RuntimeStart& start = starts.back();
        EXPECT_EQ(start.module, copy_of("app.exe"));
        EXPECT_EQ(start.later, copy_of("java.dll"));
        EXPECT_EQ(read_file(c.copy), read_file(c.changed));
        EXPECT_EQ(inode_of(c.copy), inode_of(c.changed));
        ASSERT_TRUE(wait_for_end({start.pid}, 30000));
    }
    // A library that did not change is not made again.
    EXPECT_EQ(identity_of(copy_folder() / "jli.dll"), jli);
}

// A file under the copy's name that cannot be deleted or overwritten is
// started only when it is javaw.exe's own file (a link); a copy of its
// bytes, or of the same size and other bytes, is left alone and the
// runtime's own executable is started (this volume makes links, so the
// bytes prove nothing).
// Wine running as root overwrites a file without write permission, so the
// file is made immutable on the host (chattr +i binds root too).
TEST_F(PrivateCopyWineTest, AStuckFileUnderTheCopysNameIsStartedOnlyWhenItIsJavawsFile) {
    const std::string javaw = read_file(home() / "bin" / "javaw.exe");
    std::string other = javaw;
    other.back() = static_cast<char>(other.back() ^ 1);
    struct Case {
        const char* what;
        std::string bytes;  // empty: a link to javaw.exe
        bool started;
    };
    const Case cases[] = {{"a link to javaw.exe", "", true},
                          {"javaw.exe's bytes", javaw, false},
                          {"the same size, other bytes", other, false}};
    size_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path stuck = copy_folder() / "app.exe";
        set_immutable(stuck, false);
        fs::remove(stuck);
        if (c.bytes.empty()) {
            fs::create_directories(copy_folder());
            fs::create_hard_link(home() / "bin" / "javaw.exe", stuck);
        } else {
            write_file(stuck, c.bytes);
        }
        if (!set_immutable(stuck, true)) GTEST_SKIP() << "cannot make a file immutable here";

        Report run = launch(launcher("app.exe"));
        EXPECT_EQ(run.exit_status, 0u);
        EXPECT_TRUE(run.messages.empty());
        std::vector<RuntimeStart> starts = runtime_starts(++count);
        ASSERT_EQ(starts.size(), count);
        EXPECT_EQ(starts.back().module, c.started ? copy_of("app.exe") : own_javaw());
        EXPECT_TRUE(read_file(stuck) == (c.bytes.empty() ? javaw : c.bytes))
            << "the stuck file was changed";
        ASSERT_TRUE(wait_for_end({starts.back().pid}, 30000));
    }
    set_immutable(copy_folder() / "app.exe", false);
}

// The launcher starts its child on the copy suspended and lets it run only
// once the copy and its libraries are proven. That rests on this: a
// program started suspended has loaded none of the libraries it imports.
// The runtime's javaw.exe, started suspended, cannot start at all when its
// jli.dll is moved away before it is resumed.
TEST_F(PrivateCopyWineTest, AProgramStartedSuspendedHasLoadedNoneOfItsLibraries) {
    const fs::path javaw = home() / "bin" / "javaw.exe";
    const std::pair<fs::path, fs::path> move{home() / "bin" / "jli.dll",
                                             home() / "bin" / "jli.away"};
    bool moved = false;
    // STATUS_DLL_NOT_FOUND: the library was looked for once it ran.
    EXPECT_EQ(start_together({javaw}, {}, false, &move, &moved),
              std::vector<std::string>{"exit 3221225781"});
    EXPECT_TRUE(moved);
    fs::rename(move.second, move.first);
    EXPECT_EQ(start_together({javaw}, {}), std::vector<std::string>{"exit 0"});
}

// What an attacker plants in the copy folder never runs: a library under
// the name of one of bin's, with its size and time (its DllMain would leave
// a mark), and one that bin does not hold at all, which the child would
// load by name. The first is replaced by a link to bin's own file, the
// second deleted.
TEST_F(PrivateCopyWineTest, APlantedOrStrayLibraryBesideTheCopyNeverRuns) {
    const fs::path app = launcher("app.exe");
    const fs::path planted = windows_program("javaw_standin").parent_path() / "planted.dll";
    const fs::path mark = folder() / "planted-ran";
    const std::map<std::string, std::string> environment = {
        {"PLANTED_MARK", windows_path(mark)}};
    struct Case {
        const char* what;
        const char* name;  // beside the copy
        bool in_bin;       // bin holds a library of that name
    };
    const Case cases[] = {{"jli.dll with bin's size and time", "jli.dll", true},
                          {"java.dll, which bin does not hold", "java.dll", false}};
    size_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path own = home() / "bin" / c.name;
        const fs::path beside = copy_folder() / c.name;
        std::string bytes = read_file(planted);
        if (c.in_bin) {
            const std::string real = read_file(own);
            ASSERT_LE(bytes.size(), real.size());
            bytes.resize(real.size(), '\0');
        } else {
            fs::remove(own);
        }
        fs::create_directories(copy_folder());
        fs::remove(beside);
        write_file(beside, bytes);
        if (c.in_bin) fs::last_write_time(beside, fs::last_write_time(own));

        Report run = launch(app, "", "", environment);
        EXPECT_EQ(run.exit_status, 0u);
        std::vector<RuntimeStart> starts = runtime_starts(++count);
        ASSERT_EQ(starts.size(), count);
        const RuntimeStart& start = starts.back();
        EXPECT_EQ(start.module, copy_of("app.exe"));
        ASSERT_TRUE(wait_for_end({start.pid}, 30000));
        EXPECT_FALSE(fs::exists(mark)) << "the planted library ran";
        if (c.in_bin) {
            EXPECT_EQ(start.jli, copy_of("jli.dll"));
            EXPECT_EQ(inode_of(beside), inode_of(own));
        } else {
            EXPECT_FALSE(fs::exists(beside));
            EXPECT_NE(start.later_error, 0u);  // no java.dll anywhere it may come from
        }
    }
    // The mark is what a load would leave: the planted library loaded once
    // from bin, where the runtime's own executable finds it, leaves it.
    fs::copy_file(planted, home() / "bin" / "java.dll");
    fs::remove_all(copy_folder());  // a file in its place: bin's javaw.exe runs
    write_file(copy_folder(), "not a folder");
    Report control = launch(app, "", "", environment);
    EXPECT_EQ(control.exit_status, 0u);
    std::vector<RuntimeStart> starts = runtime_starts(++count);
    ASSERT_EQ(starts.size(), count);
    ASSERT_TRUE(wait_for_end({starts.back().pid}, 30000));
    EXPECT_TRUE(fs::exists(mark)) << "the planted library leaves no mark when it runs";
}

// A later launch on an unchanged runtime writes nothing in the copy folder:
// the copy and every library are bin's own files, only opened (their
// change times stay, which a new link or copy would move). With a bin of a
// real runtime's size, the copy folder adds less than a tenth of it on
// disk: its files are links.
TEST_F(PrivateCopyWineTest, ALaterLaunchWritesNothingAndTheFolderTakesLittleOnDisk) {
    std::vector<std::string> names = {"app.exe"};
    for (int i = 0; i < 40; ++i) {
        const std::string name = "lib" + std::to_string(i) + ".dll";
        write_file(home() / "bin" / name, std::string(200000 + i * 1000, static_cast<char>(i)));
        names.push_back(name);
    }
    uint64_t bin_bytes = 0;
    std::set<ino_t> bin_files;
    for (const auto& entry : fs::directory_iterator(home() / "bin")) {
        bin_bytes += fs::file_size(entry.path());
        bin_files.insert(inode_of(entry.path()));
    }
    const fs::path app = launcher("app.exe");
    Report first = launch(app);
    EXPECT_EQ(first.exit_status, 0u);
    ASSERT_EQ(module_of_start(1), copy_of("app.exe"));
    const uint64_t added = disk_bytes(copy_folder(), bin_files);
    EXPECT_LT(added * 10, bin_bytes) << added << " bytes on disk for a bin of " << bin_bytes;
    std::printf("copy folder: %llu bytes on disk beside a bin of %llu bytes\n",
                static_cast<unsigned long long>(added), static_cast<unsigned long long>(bin_bytes));

    auto changed_at = [&](const std::string& name) {
        struct stat status {};
        ::stat((copy_folder() / name).c_str(), &status);
        return std::pair(status.st_ino, static_cast<int64_t>(status.st_ctim.tv_sec) * 1000000000 +
                                            status.st_ctim.tv_nsec);
    };
    std::map<std::string, std::pair<ino_t, int64_t>> before;
    for (const std::string& name : with_libraries(names)) before[name] = changed_at(name);
    ASSERT_TRUE(wait_for_end({runtime_starts(1)[0].pid}, 30000));

    Report second = launch(app);
    EXPECT_EQ(second.exit_status, 0u);
    EXPECT_EQ(module_of_start(2), copy_of("app.exe"));
    for (const std::string& name : with_libraries(names)) {
        EXPECT_EQ(changed_at(name), before[name]) << name << " was written again";
    }
}

}  // namespace
}  // namespace rig
