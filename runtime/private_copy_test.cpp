#include "runtime/private_copy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/config_ids.h"
#include "core/launch_state.h"
#include "core/text.h"
#include "platform/fake/fake.h"
#include "runtime/private_copy_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using namespace private_copy_fixture;

// The records of the file operations this step makes, in order.
std::vector<std::string> file_calls() {
    static const char* const kOps[] = {"file_status_query", "create_directory", "find_first_file",
                                       "find_next_file",    "find_close",       "delete_file",
                                       "copy_file",         "open_file_guard",  "same_contents",
                                       "get_file_status"};
    std::vector<std::string> out;
    for (const std::string& record : fake::calls()) {
        for (const char* op : kOps) {
            if (record.rfind(std::string(op) + " ", 0) == 0) out.push_back(record);
        }
    }
    return out;
}

std::vector<std::string> deleted_targets() {
    std::vector<std::string> out;
    for (const std::string& record : fake::calls_of("delete_file"))
        out.push_back(record.substr(12));
    return out;
}

class PrivateCopyTest : public ::testing::Test {
   protected:
    void SetUp() override {
        fake::reset();
        reset_launch_state();
        fake::files().add_file(kJavaw, kJavawSize).content = "javaw";
        // What the selection step's existence test recorded; set here so that
        // the call log holds this step's calls only.
        g_state.runtime_exe_status = {0x20, kJavawSize, 0};
    }
    void TearDown() override { release_private_copy_guard(); }

    // Runs the step for the launcher `launcher_path` on `home`; gives the
    // runtime executable path it leaves.
    std::string prepare(int32_t flag, const std::string& launcher_path = "C:\\Apps\\demo.exe",
                        const std::string& home = kHome) {
        EXPECT_LT(home.size(), kPathCapacity);
        return private_copy_fixture::prepare(flag, launcher_path, home);
    }

    // The guards open on `path` now.
    static int guards_on(const std::string& path) {
        const fake::Entry* entry = fake::files().find(path);
        return entry == nullptr ? 0 : entry->guards;
    }
};

TEST_F(PrivateCopyTest, FlagOffGivesTheRuntimesOwnExecutableAndTouchesNothing) {
    fake::files().add_folder(kFolder);
    fake::files().add_file(kFolder + "\\old.exe", 10);

    EXPECT_EQ(prepare(0), kJavaw);

    EXPECT_THAT(fake::calls(), IsEmpty());
    EXPECT_TRUE(fake::files().exists(kFolder + "\\old.exe"));
    EXPECT_EQ(g_state.private_copy_guard, nullptr);
}

TEST_F(PrivateCopyTest, FirstLaunchCreatesTheFolderCopiesAndGuardsTheCopy) {
    EXPECT_EQ(prepare(1), kCopy);

    EXPECT_THAT(file_calls(),
                ElementsAre("file_status_query " + kFolder, "create_directory " + kFolder,
                            "copy_file " + kJavaw + " -> " + kCopy + " 0",
                            "open_file_guard " + kCopy, "find_first_file " + kBin + "\\*.dll"));
    ASSERT_TRUE(fake::files().exists(kCopy));
    EXPECT_EQ(fake::files().find(kCopy)->size, kJavawSize);
    EXPECT_EQ(fake::files().find(kCopy)->content, "javaw");
    EXPECT_EQ(guards_on(kCopy), 1);
    EXPECT_NE(g_state.private_copy_guard, nullptr);

    release_private_copy_guard();
    EXPECT_EQ(guards_on(kCopy), 0);
    EXPECT_EQ(g_state.private_copy_guard, nullptr);
    EXPECT_THAT(fake::calls_of("close_handle"), ::testing::SizeIs(1));
    release_private_copy_guard();  // a second release closes nothing
    EXPECT_THAT(fake::calls_of("close_handle"), ::testing::SizeIs(1));
}

TEST_F(PrivateCopyTest, TheCopyBearsTheLaunchersFileNameLetterCaseKept) {
    struct Case {
        std::string launcher;
        std::string copy_name;
    };
    const Case cases[] = {
        {"C:\\Apps\\Setup.EXE", "Setup.EXE"},
        {"C:\\Apps\\My App.exe", "My App.exe"},
        {"C:\\x.y\\demo", "demo"},  // no dot in the name, though one in the folder
        {"\\\\server\\share\\tools\\Run.Exe", "Run.Exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.launcher);
        SetUp();
        const std::string copy = kFolder + "\\" + c.copy_name;
        EXPECT_EQ(prepare(1, c.launcher), copy);
        ASSERT_TRUE(fake::files().exists(copy));
        EXPECT_EQ(fake::files().find(copy)->path, copy);  // stored as named, case kept
        release_private_copy_guard();
    }
}

TEST_F(PrivateCopyTest, CleanUpDeletesEveryExeFileAndGoesOnPastEveryFailure) {
    fake::files().add_folder(kFolder);
    // Sorted so that the entries that cannot go come before those that can.
    fake::files().add_file(kFolder + "\\0-running.exe", 10).in_use = true;
    fake::files().add_file(kFolder + "\\1-readonly.exe", 10).read_only = true;
    fake::files().add_file(kFolder + "\\2-guarded.exe", 10).guards = 1;
    fake::files().add_folder(kFolder + "\\3-folder.exe");
    fake::files().add_file(kFolder + "\\4-link.exe", 10).reparse_point = true;
    fake::files().add_file(kFolder + "\\a.exe", 10);
    fake::files().add_file(kFolder + "\\B.EXE", 10);
    fake::files().add_file(kFolder + "\\demo.exe", 10);  // this launcher's own earlier copy
    fake::files().add_file(kFolder + "\\notes.txt", 10);
    fake::files().add_file(kFolder + "\\setup.exe.bak", 10);
    fake::files().add_folder(kFolder + "\\sub");
    fake::files().add_file(kFolder + "\\sub\\inner.exe", 10);

    EXPECT_EQ(prepare(1), kCopy);

    EXPECT_EQ(fake::calls_of("find_first_file"),
              (std::vector<std::string>{"find_first_file " + kFolder + "\\*.exe",
                                        "find_first_file " + kBin + "\\*.dll"}));
    EXPECT_THAT(fake::calls_of("find_close"), ::testing::SizeIs(1));
    EXPECT_THAT(fake::calls_of("create_directory"), IsEmpty());
    // Plain files alone: neither the folder nor the link is asked to go.
    EXPECT_THAT(deleted_targets(),
                ElementsAre(kFolder + "\\0-running.exe", kFolder + "\\1-readonly.exe",
                            kFolder + "\\2-guarded.exe", kFolder + "\\a.exe", kFolder + "\\B.EXE",
                            kFolder + "\\demo.exe"));
    for (const char* kept : {"0-running.exe", "1-readonly.exe", "2-guarded.exe", "3-folder.exe",
                             "4-link.exe", "notes.txt", "setup.exe.bak", "sub", "sub\\inner.exe"}) {
        EXPECT_TRUE(fake::files().exists(kFolder + "\\" + kept)) << kept;
    }
    EXPECT_FALSE(fake::files().exists(kFolder + "\\a.exe"));
    EXPECT_FALSE(fake::files().exists(kFolder + "\\B.EXE"));
    // The launcher's own copy was deleted and made afresh.
    EXPECT_EQ(fake::files().find(kCopy)->size, kJavawSize);
    EXPECT_TRUE(fake::files().exists(kFolder));
}

// A copy that cannot be overwritten is started only when it is javaw.exe
// byte for byte; a same-size file of other bytes (another build, a file
// planted under the copy's name) is not.
TEST_F(PrivateCopyTest, ACopyThatCannotBeOverwrittenIsReusedOnlyWhenItsBytesMatch) {
    struct Case {
        const char* what;
        uint32_t size;
        const char* content;
        bool in_use;  // else guarded by another launcher that has not started yet
        bool reused;
    };
    const Case cases[] = {
        {"in use, the same bytes", kJavawSize, "javaw", true, true},
        {"in use, javaw.exe updated since (same size)", kJavawSize, "javaw 1.1", true, false},
        {"in use, javaw.exe updated since (other size)", kJavawSize - 1, "javaw", true, false},
        {"guarded, the same bytes", kJavawSize, "javaw", false, true},
        {"guarded, other bytes of the same size", kJavawSize, "planted", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        fake::Entry& old = fake::files().add_file(kCopy, c.size);
        old.content = c.content;
        if (c.in_use) {
            old.in_use = true;
        } else {
            old.guards = 1;
        }
        const std::string result = prepare(1);

        EXPECT_EQ(result, c.reused ? kCopy : kJavaw);
        EXPECT_EQ(deleted_targets(), std::vector<std::string>{kCopy});  // tried, survived
        ASSERT_TRUE(fake::files().exists(kCopy));
        EXPECT_EQ(fake::files().find(kCopy)->content, c.content);  // not overwritten
        EXPECT_THAT(fake::calls_of("same_contents"), ::testing::Not(IsEmpty()));
        // The guard of a copy that is not taken is closed again at once.
        EXPECT_EQ(guards_on(kCopy), (c.in_use ? 0 : 1) + (c.reused ? 1 : 0));
        EXPECT_EQ(g_state.private_copy_guard != nullptr, c.reused);
        // No query of this step writes the status of javaw.exe.
        EXPECT_EQ(g_state.runtime_exe_status.size, kJavawSize);
        release_private_copy_guard();
    }
}

// A copy folder that is a junction or a symbolic link is not used: nothing
// in its target is listed, deleted or written, and javaw.exe is started.
// Nor is one that is a file.
TEST_F(PrivateCopyTest, ACopyFolderThatIsALinkOrAFileFallsBackToJavawAndTouchesNothing) {
    struct Case {
        const char* what;
        bool folder;
        bool link;
    };
    const Case cases[] = {
        {"junction", true, true}, {"link to a file", false, true}, {"plain file", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        fake::Entry& entry =
            c.folder ? fake::files().add_folder(kFolder) : fake::files().add_file(kFolder, 3);
        entry.reparse_point = c.link;
        if (c.folder) fake::files().add_file(kFolder + "\\precious.exe", 10);

        EXPECT_EQ(prepare(1), kJavaw);

        EXPECT_THAT(file_calls(), ElementsAre("file_status_query " + kFolder));
        if (c.folder) {
            EXPECT_TRUE(fake::files().exists(kFolder + "\\precious.exe"));
        }
        EXPECT_EQ(g_state.private_copy_guard, nullptr);
    }
}

// The runtime's libraries beside the copy: the copy runs from the copy
// folder, where the system looks first for the libraries it imports and
// loads. Each library is copied when no copy of it (same size, same time of
// the last write) is there; the copy is started only when every one is.
TEST_F(PrivateCopyTest, TheRuntimesLibrariesAreBroughtBesideTheCopyWhenTheyDiffer) {
    enum class Old { none, same, other_time, other_size, folder };
    struct Case {
        const char* what;
        Old old;
        bool old_in_use;  // a running child has loaded the old copy
        bool copied;      // java.dll is copied (again)
        bool started_from_copy;
    };
    const Case cases[] = {
        {"first launch", Old::none, false, true, true},
        {"the copy is there", Old::same, false, false, true},
        {"the copy is there and in use", Old::same, true, false, true},
        {"bin's library was replaced (same size)", Old::other_time, false, true, true},
        {"bin's library grew", Old::other_size, false, true, true},
        {"replaced, and the old copy in use", Old::other_time, true, false, false},
        {"a folder in the library's place", Old::folder, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        fake::Entry& jli = fake::files().add_file(kBin + "\\jli.dll", 300);
        jli.modified = 11;
        fake::Entry& java = fake::files().add_file(kBin + "\\java.dll", 700);
        java.modified = 22;
        java.content = "java 2";
        fake::files().add_file(kBin + "\\server\\jvm.dll", 900);  // loaded by full path
        fake::files().add_folder(kFolder);
        fake::files().add_file(kFolder + "\\jli.dll", 300).modified = 11;
        const std::string old_java = kFolder + "\\java.dll";
        if (c.old == Old::folder) {
            fake::files().add_folder(old_java);
        } else if (c.old != Old::none) {
            fake::Entry& old =
                fake::files().add_file(old_java, c.old == Old::other_size ? 600 : 700);
            old.modified = c.old == Old::other_time ? 21 : 22;
            old.content = c.old == Old::same ? "java 2" : "java 1";
            old.in_use = c.old_in_use;
        }

        EXPECT_EQ(prepare(1), c.started_from_copy ? kCopy : kJavaw);

        std::vector<std::string> library_copies;
        for (const std::string& record : fake::calls_of("copy_file")) {
            if (record.find(".dll") != std::string::npos) library_copies.push_back(record);
        }
        if (c.copied) {
            EXPECT_THAT(library_copies,
                        ElementsAre("copy_file " + kBin + "\\java.dll -> " + old_java + " 0"));
            EXPECT_EQ(fake::files().find(old_java)->content, "java 2");
            EXPECT_EQ(fake::files().find(old_java)->modified, 22u);
            EXPECT_EQ(guards_on(old_java), 1);  // until the launcher ends
        } else if (c.old == Old::same) {
            EXPECT_THAT(library_copies, IsEmpty());
        }
        // The copy of jli.dll that is there is never written again, and the
        // library of a subfolder is not the copy's business.
        EXPECT_THAT(library_copies,
                    ::testing::Not(::testing::Contains(::testing::HasSubstr("jli"))));
        EXPECT_FALSE(fake::files().exists(kFolder + "\\jvm.dll"));
        EXPECT_THAT(fake::files().open_finds, IsEmpty());
        release_private_copy_guard();
    }
}

// Launchers started together copy a missing library at the same moment:
// one whose copy fails looks again and takes the other's once it is
// complete. A listing of bin that fails is no runtime without libraries.
TEST_F(PrivateCopyTest, ALibraryCopyThatFailsIsLookedAtAgainAndAListingFailureFallsBack) {
    struct Case {
        const char* what;
        const char* op;
        uint64_t n;
        bool from_then_on;
        uint32_t error;
        std::string expected;
    };
    const std::string listing = "find_first_file";
    const Case cases[] = {
        {"the library's copy fails once", "copy_file", 2, false, fake::kInjectedError, kCopy},
        {"the library's copy keeps failing", "copy_file", 2, true, fake::kInjectedError, kJavaw},
        {"the listing of bin finds nothing", "find_first_file", 2, false, 2, kCopy},
        {"the listing of bin fails", "find_first_file", 2, false, 5, kJavaw},
        {"the listing of bin breaks off", "find_next_file", 1, false, fake::kInjectedError, kJavaw},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        fake::files().add_folder(kFolder);
        fake::files().add_file(kBin + "\\jli.dll", 300);
        fake::files().add_file(kBin + "\\java.dll", 700);
        fake::fail_call_of(c.op, c.n, c.from_then_on, c.error);

        EXPECT_EQ(prepare(1), c.expected);
        if (c.expected == kCopy && std::string(c.op) == "copy_file") {
            EXPECT_EQ(fake::files().find(kFolder + "\\jli.dll")->size, 300u);
        }
        release_private_copy_guard();
    }
}

TEST_F(PrivateCopyTest, AHomeWithoutTheRightToWriteFallsBackBeforeCopying) {
    fake::files().find(kHome)->deny_write = true;

    EXPECT_EQ(prepare(1), kJavaw);

    EXPECT_THAT(file_calls(),
                ElementsAre("file_status_query " + kFolder, "create_directory " + kFolder,
                            "file_status_query " + kFolder));
    EXPECT_FALSE(fake::files().exists(kFolder));
}

// Launchers started together all find the folder missing; it is there when
// the others' creation fails, and they copy into it.
TEST_F(PrivateCopyTest, AFolderMadeMeanwhileByAnotherLauncherServesAsWell) {
    struct Case {
        const char* what;
        bool folder;  // else a file of that name was made meanwhile
        std::string expected;
    };
    const Case cases[] = {{"folder made meanwhile", true, kCopy},
                          {"file made meanwhile", false, kJavaw}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // The first query misses it; by the creation it is there.
        fake::fail_call_of("file_status_query", 1, false, 2);
        if (c.folder) {
            fake::files().add_folder(kFolder);
        } else {
            fake::files().add_file(kFolder, 1);
        }
        EXPECT_EQ(prepare(1), c.expected);
        EXPECT_THAT(file_calls(), ::testing::IsSupersetOf({"create_directory " + kFolder}));
        // No clean-up of a folder just made.
        EXPECT_THAT(fake::calls_of("find_first_file"),
                    ::testing::Not(::testing::Contains("find_first_file " + kFolder + "\\*.exe")));
        release_private_copy_guard();
    }
}

TEST_F(PrivateCopyTest, ARelativeHomeWorksRelativeToTheCurrentFolder) {
    fake::files().current_dir = "C:\\Apps";
    fake::files().add_file("C:\\Apps\\jre\\bin\\javaw.exe", kJavawSize);

    EXPECT_EQ(prepare(1, "C:\\Apps\\demo.exe", "jre"), "jre\\corvanel-tmp\\demo.exe");
    EXPECT_TRUE(fake::files().exists("C:\\Apps\\jre\\corvanel-tmp\\demo.exe"));
}

// Every file operation of the step failing in turn, once or from then on:
// the step never fails, and what it leaves is the copy, held by the guard,
// or the runtime's own executable.
TEST_F(PrivateCopyTest, EveryFailingOperationEndsInTheCopyOrInJavaw) {
    struct Case {
        const char* op;
        uint64_t n;
        bool from_then_on;
        bool folder_there;
        std::string expected;
    };
    const Case cases[] = {
        // The folder query fails: taken as missing; creating it then fails,
        // but the folder is there (as when another launcher has just made it).
        {"file_status_query", 1, false, true, kCopy},
        {"file_status_query", 1, false, false, kCopy},
        // Creating fails and no folder is there.
        {"create_directory", 1, false, false, kJavaw},
        // Creating fails and the query after it fails too.
        {"file_status_query", 1, true, true, kJavaw},
        {"find_first_file", 1, false, true, kCopy},
        {"find_next_file", 1, false, true, kCopy},
        {"delete_file", 1, true, true, kCopy},
        // The copy fails once, as when another clean-up holds the file for a
        // moment: nothing to reuse, and the next attempt makes it.
        {"copy_file", 1, false, true, kCopy},
        {"copy_file", 1, false, false, kCopy},
        // The copy keeps failing: the old copy has just been deleted, nothing
        // to reuse.
        {"copy_file", 1, true, true, kJavaw},
        {"copy_file", 1, true, false, kJavaw},
        // The guard fails once after the copy: the copy is made again.
        {"open_file_guard", 1, false, false, kCopy},
        {"open_file_guard", 1, true, false, kJavaw},
        // The copy keeps failing (the old copy is in use) and the comparison
        // of its bytes fails.
        {"same_contents", 1, true, true, kJavaw},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " #" + std::to_string(c.n) +
                     (c.from_then_on ? " on" : "") + (c.folder_there ? " folder" : ""));
        SetUp();
        if (c.folder_there) {
            fake::files().add_folder(kFolder);
            fake::files().add_file(kFolder + "\\demo.exe", kJavawSize);
            fake::files().add_file(kFolder + "\\other.exe", 10);
        }
        if (std::string(c.op) == "same_contents") {
            fake::files().find(kFolder + "\\demo.exe")->in_use = true;
            fake::files().find(kFolder + "\\demo.exe")->content = "javaw";
        }
        fake::fail_call_of(c.op, c.n, c.from_then_on);

        EXPECT_EQ(prepare(1), c.expected);
        EXPECT_THAT(fake::injected_calls(), ::testing::Not(IsEmpty()));
        if (c.expected == kCopy) {
            EXPECT_EQ(guards_on(kCopy), 1);
        } else {
            EXPECT_EQ(g_state.private_copy_guard, nullptr);
        }
        release_private_copy_guard();
    }
}

// The fresh copy can be deleted by another launcher's clean-up before its
// guard is open (the guard then fails): it is copied again, up to eight
// times, and then the reuse of whatever is there is tried.
TEST_F(PrivateCopyTest, AFreshCopyThatCannotBeGuardedIsCopiedAgain) {
    struct Case {
        int guard_failures;
        size_t copies;
        size_t guards;
    };
    const Case cases[] = {{1, 2, 2}, {3, 4, 4}, {7, 8, 8}, {8, 8, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guard_failures);
        SetUp();
        for (int n = 1; n <= c.guard_failures; ++n) fake::fail_call_of("open_file_guard", n);

        EXPECT_EQ(prepare(1), kCopy);

        EXPECT_EQ(fake::calls_of("copy_file").size(), c.copies);
        EXPECT_EQ(fake::calls_of("open_file_guard").size(), c.guards);
        EXPECT_EQ(guards_on(kCopy), 1);
        release_private_copy_guard();
    }
}

TEST_F(PrivateCopyTest, PathsThatDoNotFitFallBackToJavawBeforeTouchingTheDisk) {
    // A home of `length` characters, "C:\" followed by x's.
    auto home_of = [](size_t length) { return "C:\\" + std::string(length - 3, 'x'); };
    struct Case {
        const char* what;
        size_t home_length;
        std::string launcher;
        bool copied;
    };
    const std::string long_name = std::string(200, 'n') + ".exe";
    const Case cases[] = {
        // <home>\corvanel-tmp\demo.exe: 22 characters after the home.
        {"copy path of 257 characters", 235, "C:\\Apps\\demo.exe", true},
        {"copy path of 258 characters, no room for its quotes", 236, "C:\\Apps\\demo.exe", false},
        {"clean-up pattern does not fit", 241, "C:\\Apps\\d.exe", false},
        {"launcher name too long for the copy path", 40, "C:\\" + long_name, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const std::string home = home_of(c.home_length);
        fake::files().add_file(home + "\\bin\\javaw.exe", kJavawSize);

        const std::string result = prepare(1, c.launcher, home);

        const std::string name = c.launcher.substr(c.launcher.find_last_of('\\') + 1);
        EXPECT_EQ(result, c.copied ? home + "\\corvanel-tmp\\" + name : home + "\\bin\\javaw.exe");
        if (!c.copied) {
            EXPECT_THAT(file_calls(), IsEmpty());
        }
        release_private_copy_guard();
    }
}

TEST_F(PrivateCopyTest, ACleanUpEntryTooLongForItsPathIsSkipped) {
    const std::string home = "C:\\" + std::string(150, 'h');
    const std::string folder = home + "\\corvanel-tmp";
    fake::files().add_file(home + "\\bin\\javaw.exe", kJavawSize);
    fake::files().add_folder(folder);
    fake::files().add_file(folder + "\\a.exe", 1);
    fake::files().add_file(folder + "\\" + std::string(120, 'l') + ".exe", 1);
    fake::files().add_file(folder + "\\z.exe", 1);

    EXPECT_EQ(prepare(1, "C:\\Apps\\demo.exe", home), folder + "\\demo.exe");

    EXPECT_THAT(deleted_targets(), ElementsAre(folder + "\\a.exe", folder + "\\z.exe"));
    EXPECT_TRUE(fake::files().exists(folder + "\\" + std::string(120, 'l') + ".exe"));
}

}  // namespace
