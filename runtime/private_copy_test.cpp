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
    static const char* const kOps[] = {"file_status_query",
                                       "create_directory",
                                       "find_first_file",
                                       "find_next_file",
                                       "find_close",
                                       "delete_file",
                                       "copy_file",
                                       "open_file_guard",
                                       "same_contents",
                                       "get_file_status",
                                       "create_hard_link",
                                       "file_identity",
                                       "read_folder_identities",
                                       "listed_identity",
                                       "next_listed_entry"};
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
    // Whether the two names are one file (a hard link).
    static bool same_file(const std::string& one, const std::string& other) {
        const fake::Entry* a = fake::files().find(one);
        const fake::Entry* b = fake::files().find(other);
        return a != nullptr && b != nullptr && a->file_id == b->file_id;
    }
    // The copy folder on a volume without hard links (FAT).
    static void refuse_links() { fake::files().add_folder(kFolder).links_refused = true; }
};

TEST_F(PrivateCopyTest, FlagOffGivesTheRuntimesOwnExecutableAndTouchesNothing) {
    fake::files().add_folder(kFolder);
    fake::files().add_file(kFolder + "\\old.exe", 10);

    EXPECT_EQ(prepare(0), kJavaw);

    EXPECT_THAT(fake::calls(), IsEmpty());
    EXPECT_TRUE(fake::files().exists(kFolder + "\\old.exe"));
    EXPECT_EQ(g_state.private_copy_guard, nullptr);
}

// The copy is a hard link to javaw.exe: no bytes are written. The folder is
// fresh, so the link is made without looking first, and it is proven to be
// javaw.exe's file by the listings of bin and of the copy folder, read once
// its guard is open.
TEST_F(PrivateCopyTest, FirstLaunchCreatesTheFolderLinksAndGuardsTheCopy) {
    EXPECT_EQ(prepare(1), kCopy);

    // bin's listing names no library; the copy folder's, walked, holds no
    // other program and no library: nothing is deleted, nothing searched.
    std::vector<std::string> expected = {"file_status_query " + kFolder,
                                         "create_directory " + kFolder,
                                         "create_hard_link " + kCopy + " -> " + kJavaw,
                                         "open_file_guard " + kCopy,
                                         "read_folder_identities 0 " + kBin};
    for (int i = 0; i <= 3; ++i) expected.push_back("next_listed_entry 0 " + std::to_string(i));
    for (const char* call : {"read_folder_identities 1 ", "listed_identity 0 javaw.exe",
                             "listed_identity 1 demo.exe"}) {
        expected.push_back(call + std::string(call[0] == 'r' ? kFolder : ""));
    }
    for (int i = 0; i <= 3; ++i) expected.push_back("next_listed_entry 1 " + std::to_string(i));
    EXPECT_EQ(file_calls(), expected);
    ASSERT_TRUE(fake::files().exists(kCopy));
    EXPECT_TRUE(same_file(kCopy, kJavaw));
    EXPECT_THAT(fake::calls_of("copy_file"), IsEmpty());
    EXPECT_EQ(fake::files().find(kJavaw)->content, "javaw");
    EXPECT_EQ(guards_on(kCopy), 1);
    EXPECT_EQ(guards_on(kJavaw), 0);
    EXPECT_NE(g_state.private_copy_guard, nullptr);

    const size_t closed = fake::calls_of("close_handle").size();
    release_private_copy_guard();
    EXPECT_EQ(guards_on(kCopy), 0);
    EXPECT_EQ(g_state.private_copy_guard, nullptr);
    EXPECT_EQ(fake::calls_of("close_handle").size(), closed + 1);
    release_private_copy_guard();  // a second release closes nothing
    EXPECT_EQ(fake::calls_of("close_handle").size(), closed + 1);
}

// A later launch on an unchanged runtime writes nothing: the copy and every
// library are bin's own files, proven by identity, and are only opened.
TEST_F(PrivateCopyTest, ALaterLaunchOnAnUnchangedRuntimeWritesNothing) {
    fake::files().add_file(kBin + "\\jli.dll", 300).content = "jli";
    fake::files().add_file(kBin + "\\java.dll", 700).content = "java";
    ASSERT_EQ(prepare(1), kCopy);
    release_private_copy_guard();
    fake::reset_call_log();

    EXPECT_EQ(prepare(1), kCopy);

    for (const char* write : {"create_hard_link", "copy_file", "create_directory"}) {
        EXPECT_THAT(fake::calls_of(write), IsEmpty()) << write;
    }
    // The sweep passes over its own guarded copy.
    EXPECT_THAT(deleted_targets(), IsEmpty());
    for (const char* name : {"jli.dll", "java.dll"}) {
        EXPECT_TRUE(same_file(kFolder + "\\" + name, kBin + "\\" + name)) << name;
    }
    EXPECT_TRUE(same_file(kCopy, kJavaw));
    // The copy and the libraries are proven by one listing of bin, which
    // names them, and one of the copy folder, read after their guards were
    // opened; no file's identity is read on its own, and no directory is
    // searched.
    EXPECT_THAT(fake::calls_of("find_first_file"), IsEmpty());
    EXPECT_THAT(fake::calls_of("file_identity"), IsEmpty());
    EXPECT_THAT(
        fake::calls_of("read_folder_identities"),
        ElementsAre("read_folder_identities 0 " + kBin, "read_folder_identities 1 " + kFolder));
    EXPECT_THAT(fake::calls_of("listed_identity"),
                ::testing::UnorderedElementsAre(
                    "listed_identity 0 javaw.exe", "listed_identity 1 demo.exe",
                    "listed_identity 0 jli.dll", "listed_identity 1 jli.dll",
                    "listed_identity 0 java.dll", "listed_identity 1 java.dll"));
    const std::vector<std::string> calls = file_calls();
    const auto listing =
        std::find(calls.begin(), calls.end(), "read_folder_identities 1 " + kFolder);
    for (const char* name : {"demo.exe", "jli.dll", "java.dll"}) {
        EXPECT_NE(std::find(calls.begin(), listing, "open_file_guard " + kFolder + "\\" + name),
                  listing)
            << name;
    }
    EXPECT_THAT(fake::calls_of("same_contents"), IsEmpty());
}

// The libraries held together are proven by the two listings; one they do
// not prove (another file, a stale link, another letter case, a listing
// that fails or does not fit) is let go and proven one by one: replaced
// when it is not bin's file, kept when it is.
TEST_F(PrivateCopyTest, HeldLibrariesAreProvenByTheListingsOrOneByOne) {
    enum class Old { link, planted, stale_link, other_case };
    struct Case {
        const char* what;
        Old old;
        const char* failing;  // an operation that fails from its first call on
        size_t capacity;      // the entries a listing holds at most
        bool replaced;        // java.dll is made again beside the copy
        bool one_by_one;      // java.dll is proven by its own identity
    };
    const Case cases[] = {
        {"a link: proven by the listings", Old::link, "", 500, false, false},
        {"bin's size and time but other bytes: replaced", Old::planted, "", 500, true, true},
        {"bin's file replaced by an update: the old link is replaced", Old::stale_link, "", 500,
         true, true},
        {"listed in another letter case: proven one by one", Old::other_case, "", 500, false, true},
        {"the listings fail: one by one", Old::link, "read_folder_identities", 500, false, true},
        {"a planted file, the listings failing: replaced", Old::planted, "read_folder_identities",
         500, true, true},
        {"the listed identity fails: one by one", Old::link, "listed_identity", 500, false, true},
        {"a listing that does not fit: one by one", Old::link, "", 4, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        fake::files().listing_capacity = c.capacity;
        fake::files().add_folder(kFolder);
        fake::files().add_file(kBin + "\\jli.dll", 300).content = "jli";
        fake::Entry& java = fake::files().add_file(kBin + "\\java.dll", 700);
        java.modified = 22;
        java.content = "java 2";
        const std::string jli_beside = kFolder + "\\jli.dll";
        const std::string java_beside = kFolder + "\\java.dll";
        ASSERT_EQ(platform::create_hard_link(jli_beside.c_str(), (kBin + "\\jli.dll").c_str()), 1);
        if (c.old == Old::planted) {
            fake::Entry& planted = fake::files().add_file(java_beside, 700);
            planted.modified = 22;
            planted.content = "planted";
        } else {
            const std::string name = c.old == Old::other_case ? "\\JAVA.DLL" : "\\java.dll";
            ASSERT_EQ(
                platform::create_hard_link((kFolder + name).c_str(), (kBin + "\\java.dll").c_str()),
                1);
        }
        if (c.old == Old::stale_link) {
            fake::Entry& updated = fake::files().add_file(kBin + "\\java.dll", 700);
            updated.modified = 22;
            updated.content = "java 3";
        }
        const uint64_t old_file = fake::files().find(java_beside)->file_id;
        fake::reset_call_log();
        if (*c.failing != '\0') fake::fail_call_of(c.failing, 1, true);

        EXPECT_EQ(prepare(1), kCopy);

        EXPECT_TRUE(same_file(java_beside, kBin + "\\java.dll"));
        EXPECT_TRUE(same_file(jli_beside, kBin + "\\jli.dll"));
        EXPECT_EQ(fake::files().find(java_beside)->content,
                  fake::files().find(kBin + "\\java.dll")->content);
        EXPECT_EQ(fake::files().find(java_beside)->file_id != old_file, c.replaced);
        EXPECT_EQ(guards_on(java_beside), 1);
        EXPECT_EQ(guards_on(jli_beside), 1);
        const std::vector<std::string> looks = fake::calls_of("file_identity");
        const bool looked_at = std::any_of(looks.begin(), looks.end(), [&](std::string r) {
            // The record names the file as listed (JAVA.DLL too).
            std::transform(r.begin(), r.end(), r.begin(), ::tolower);
            std::string wanted = java_beside;
            std::transform(wanted.begin(), wanted.end(), wanted.begin(), ::tolower);
            return r.find(wanted) != std::string::npos;
        });
        EXPECT_EQ(looked_at, c.one_by_one);
        EXPECT_THAT(fake::calls_of("copy_file"), IsEmpty());
        EXPECT_THAT(fake::files().open_finds, IsEmpty());
        release_private_copy_guard();
    }
}

// bin's listing names the libraries: every entry whose name ends in ".dll",
// letter case aside, as the directory search matches "*.dll"; a folder so
// named stops the copy, as a library that cannot be brought does.
TEST_F(PrivateCopyTest, TheLibrariesAreTheEntriesOfBinsListingNamedLikeOne) {
    struct Case {
        const char* name;
        bool folder;
        bool beside;  // brought beside the copy
        bool copied;  // the copy is started
    };
    const Case cases[] = {
        {"awt.dll", false, true, true},        {"AWT.DLL", false, true, true},
        {"jli.Dll", false, true, true},        {".dll", false, true, true},
        {"readme.txt", false, false, true},    {"jvm.dll.bak", false, false, true},
        {"awt.dl", false, false, true},        {"plugins.dll", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const std::string in_bin = kBin + "\\" + c.name;
        if (c.folder) {
            fake::files().add_folder(in_bin);
        } else {
            fake::files().add_file(in_bin, 10).content = "library";
        }

        EXPECT_EQ(prepare(1), c.copied ? kCopy : kJavaw);

        EXPECT_EQ(fake::files().exists(kFolder + "\\" + c.name), c.beside);
        if (c.beside) {
            EXPECT_TRUE(same_file(kFolder + "\\" + c.name, in_bin));
        }
        EXPECT_THAT(fake::calls_of("find_first_file"), IsEmpty());
        release_private_copy_guard();
    }
}

// Past the libraries held together, each is proven one by one.
TEST_F(PrivateCopyTest, LibrariesPastTheHeldOnesAreProvenOneByOne) {
    const int kLibraries = 130;  // two past the 128 held together
    for (int i = 0; i < kLibraries; ++i) {
        fake::files().add_file(kBin + "\\lib" + std::to_string(i) + ".dll", 10).content =
            std::to_string(i);
    }
    ASSERT_EQ(prepare(1), kCopy);
    release_private_copy_guard();
    fake::reset_call_log();

    EXPECT_EQ(prepare(1), kCopy);

    for (const char* write : {"create_hard_link", "copy_file"}) {
        EXPECT_THAT(fake::calls_of(write), IsEmpty()) << write;
    }
    // The last two libraries and theirs; the copy is proven by the listings.
    EXPECT_THAT(fake::calls_of("file_identity"), ::testing::SizeIs(4));
    EXPECT_THAT(fake::calls_of("listed_identity"), ::testing::SizeIs(2 * 128 + 2));
    for (int i = 0; i < kLibraries; ++i) {
        const std::string name = "\\lib" + std::to_string(i) + ".dll";
        EXPECT_TRUE(same_file(kFolder + name, kBin + name)) << name;
    }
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

    // The listings name bin's libraries and the copy folder's entries: no
    // directory is searched.
    EXPECT_THAT(fake::calls_of("find_first_file"), IsEmpty());
    EXPECT_THAT(fake::calls_of("create_directory"), IsEmpty());
    // The launcher's own earlier copy, which is not javaw.exe's file, is
    // deleted and linked first; then the sweep, after it is guarded, passes
    // over it. Plain files alone: neither the folder nor the link is asked
    // to go.
    EXPECT_THAT(deleted_targets(),
                ElementsAre(kFolder + "\\demo.exe", kFolder + "\\0-running.exe",
                            kFolder + "\\1-readonly.exe", kFolder + "\\2-guarded.exe",
                            kFolder + "\\a.exe", kFolder + "\\B.EXE"));
    for (const char* kept : {"0-running.exe", "1-readonly.exe", "2-guarded.exe", "3-folder.exe",
                             "4-link.exe", "notes.txt", "setup.exe.bak", "sub", "sub\\inner.exe"}) {
        EXPECT_TRUE(fake::files().exists(kFolder + "\\" + kept)) << kept;
    }
    EXPECT_FALSE(fake::files().exists(kFolder + "\\a.exe"));
    EXPECT_FALSE(fake::files().exists(kFolder + "\\B.EXE"));
    // The launcher's own copy was deleted and made afresh.
    EXPECT_TRUE(same_file(kCopy, kJavaw));
    EXPECT_TRUE(fake::files().exists(kFolder));
}

// A copy that cannot be replaced (a child runs from it, or another
// launcher holds it until its child starts) is started only when it is
// javaw.exe's own file; where the volume has no hard links, when it is
// javaw.exe byte for byte. A file of the same size and bytes but another
// identity, on a volume with links, is a copy that an earlier launcher
// made: it cannot be replaced while it runs, and javaw.exe is started.
TEST_F(PrivateCopyTest, ACopyThatCannotBeReplacedIsReusedOnlyWhenItIsJavawsFile) {
    enum class Old { link, same_bytes, other_bytes };
    struct Case {
        const char* what;
        Old old;
        bool in_use;  // else guarded by another launcher that has not started yet
        bool fat;
        bool reused;
    };
    const Case cases[] = {
        {"in use, a link to javaw.exe", Old::link, true, false, true},
        {"guarded, a link to javaw.exe", Old::link, false, false, true},
        {"in use, a copy of the same bytes", Old::same_bytes, true, false, false},
        {"in use, other bytes of the same size", Old::other_bytes, true, false, false},
        {"guarded, other bytes of the same size", Old::other_bytes, false, false, false},
        {"FAT, in use, a copy of the same bytes", Old::same_bytes, true, true, true},
        {"FAT, guarded, a copy of the same bytes", Old::same_bytes, false, true, true},
        {"FAT, in use, other bytes", Old::other_bytes, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (c.fat) refuse_links();
        fake::files().add_folder(kFolder);
        if (c.old == Old::link) {
            ASSERT_EQ(platform::create_hard_link(kCopy.c_str(), kJavaw.c_str()), 1);
        } else {
            fake::files().add_file(kCopy, kJavawSize).content =
                c.old == Old::same_bytes ? "javaw" : "plant";
        }
        fake::Entry& old = *fake::files().find(kCopy);
        const std::string content = old.content;
        if (c.in_use) {
            old.in_use = true;
        } else {
            old.guards = 1;
        }
        fake::reset_call_log();
        const std::string result = prepare(1);

        EXPECT_EQ(result, c.reused ? kCopy : kJavaw);
        ASSERT_TRUE(fake::files().exists(kCopy));
        EXPECT_EQ(fake::files().find(kCopy)->content, content);  // not overwritten
        EXPECT_EQ(fake::files().find(kJavaw)->content, "javaw");
        EXPECT_THAT(fake::calls_of("copy_file"),
                    ::testing::Each(::testing::EndsWith(" 1")));  // never over a name
        // The guard of a copy that is not taken is closed again at once.
        EXPECT_EQ(guards_on(kCopy), (c.in_use ? 0 : 1) + (c.reused ? 1 : 0));
        EXPECT_EQ(g_state.private_copy_guard != nullptr, c.reused);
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
// loads. Each is bin's own file, proven by its identity (a hard link), or
// on a volume without links a copy proven by its bytes; anything else under
// its name is replaced, whatever its size and time. The copy is started
// only when every one is proven.
TEST_F(PrivateCopyTest, EachLibraryBesideTheCopyIsBinsOwnFile) {
    enum class Old { none, link, same_bytes, planted, stale_link, folder };
    struct Case {
        const char* what;
        Old old;
        bool fat;
        bool old_in_use;  // a running child has loaded the old file
        bool written;     // java.dll is made again beside the copy
        bool started_from_copy;
    };
    const Case cases[] = {
        {"first launch: linked", Old::none, false, false, true, true},
        {"a link is there: kept", Old::link, false, false, false, true},
        {"a link in use is kept", Old::link, false, true, false, true},
        {"a copy of the same bytes is replaced by a link", Old::same_bytes, false, false, true,
         true},
        {"bin's size and time but other bytes: replaced", Old::planted, false, false, true, true},
        {"bin's file replaced by an update: the old link is replaced", Old::stale_link, false,
         false, true, true},
        {"the old file in use cannot be replaced", Old::stale_link, false, true, false, false},
        {"a folder in the library's place", Old::folder, false, false, false, false},
        {"FAT, first launch: copied", Old::none, true, false, true, true},
        {"FAT, a copy of the same bytes: kept", Old::same_bytes, true, false, false, true},
        {"FAT, bin's size and time but other bytes: copied again", Old::planted, true, false,
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (c.fat) refuse_links();
        fake::files().add_folder(kFolder);
        fake::Entry& jli = fake::files().add_file(kBin + "\\jli.dll", 300);
        jli.content = "jli";
        fake::Entry& java = fake::files().add_file(kBin + "\\java.dll", 700);
        java.modified = 22;
        java.content = "java 2";
        fake::files().add_file(kBin + "\\server\\jvm.dll", 900);  // loaded by full path
        const std::string jli_beside = kFolder + "\\jli.dll";
        const std::string java_beside = kFolder + "\\java.dll";
        if (!c.fat) {
            ASSERT_EQ(platform::create_hard_link(jli_beside.c_str(), (kBin + "\\jli.dll").c_str()),
                      1);
        } else {
            platform::copy_file((kBin + "\\jli.dll").c_str(), jli_beside.c_str(), 1);
        }
        if (c.old == Old::folder) {
            fake::files().add_folder(java_beside);
        } else if (c.old == Old::link || c.old == Old::stale_link) {
            ASSERT_EQ(
                platform::create_hard_link(java_beside.c_str(), (kBin + "\\java.dll").c_str()),
                1);
            if (c.old == Old::stale_link) {
                // The update writes a new file in bin's place.
                fake::Entry& updated = fake::files().add_file(kBin + "\\java.dll", 700);
                updated.modified = 22;
                updated.content = "java 3";
            }
        } else if (c.old != Old::none) {
            fake::Entry& old = fake::files().add_file(java_beside, 700);
            old.modified = 22;
            old.content = c.old == Old::same_bytes ? "java 2" : "planted";
        }
        if (c.old_in_use) fake::files().find(java_beside)->in_use = true;
        const std::string bin_java = fake::files().find(kBin + "\\java.dll")->content;
        const fake::Entry* before = fake::files().find(java_beside);
        const uint64_t old_file = before == nullptr ? 0 : before->file_id;
        fake::reset_call_log();

        EXPECT_EQ(prepare(1), c.started_from_copy ? kCopy : kJavaw);

        const fake::Entry* after = fake::files().find(java_beside);
        const bool made_again = after == nullptr || after->file_id != old_file;
        // jli.dll, bin's own file (or, on FAT, its copy), is never deleted
        // or written again (on FAT a link is tried over it, and refused),
        // and the library of a subfolder is not the copy's business.
        if (!c.fat) {
            for (const std::string& record : fake::calls_of("create_hard_link")) {
                EXPECT_EQ(record.find("jli"), std::string::npos) << record;
            }
        }
        EXPECT_THAT(fake::calls_of("copy_file"),
                    ::testing::Each(::testing::Not(::testing::HasSubstr("jli"))));
        EXPECT_THAT(deleted_targets(), ::testing::Not(::testing::Contains(jli_beside)));
        EXPECT_FALSE(fake::files().exists(kFolder + "\\jvm.dll"));
        EXPECT_EQ(fake::files().find(kBin + "\\java.dll")->content, bin_java);  // bin untouched
        if (c.started_from_copy) {
            EXPECT_EQ(fake::files().find(java_beside)->content, bin_java);
            if (!c.fat) {
                EXPECT_TRUE(same_file(java_beside, kBin + "\\java.dll"));
            }
            EXPECT_EQ(guards_on(java_beside), 1);  // until the launcher ends
        }
        EXPECT_EQ(made_again, c.written);
        if (!c.written && c.started_from_copy) {
            // A kept file is only looked at.
            EXPECT_THAT(deleted_targets(), ::testing::Not(::testing::Contains(java_beside)));
        }
        EXPECT_THAT(fake::files().open_finds, IsEmpty());
        release_private_copy_guard();
    }
}

// A library that bin does not hold is deleted from the copy folder before
// the copy starts: the system would load it by its name. One that cannot
// be deleted (read-only, a link, a folder) leaves no copy to start.
TEST_F(PrivateCopyTest, ALibraryThatBinDoesNotHoldIsDeletedOrNoCopyStarts) {
    struct Case {
        const char* what;
        bool read_only;
        bool link;
        bool started_from_copy;
    };
    const Case cases[] = {
        {"a plain file", false, false, true},
        {"a read-only file", true, false, false},
        {"a symbolic link", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        fake::files().add_file(kBin + "\\jli.dll", 300).content = "jli";
        fake::Entry& stray = fake::files().add_file(kFolder + "\\version.dll", 40);
        stray.read_only = c.read_only;
        stray.reparse_point = c.link;
        fake::files().add_file(kFolder + "\\notes.txt", 5);

        EXPECT_EQ(prepare(1), c.started_from_copy ? kCopy : kJavaw);

        EXPECT_EQ(fake::files().exists(kFolder + "\\version.dll"), !c.started_from_copy);
        EXPECT_TRUE(fake::files().exists(kFolder + "\\jli.dll"));
        EXPECT_TRUE(fake::files().exists(kFolder + "\\notes.txt"));
        EXPECT_EQ(fake::files().find(kBin + "\\jli.dll")->content, "jli");
        release_private_copy_guard();
    }
}

// Launchers started together bring a missing library at the same moment:
// one whose link fails looks again and takes the other's once it is there;
// a link that keeps failing is made as a copy, proven by its bytes. A
// listing of bin that fails is no runtime without libraries.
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
        {"the library's link fails once", "create_hard_link", 2, false, fake::kInjectedError,
         kCopy},
        {"the library's link keeps failing", "create_hard_link", 2, true, fake::kInjectedError,
         kCopy},
        {"the library's link and copy keep failing", "copy_file", 1, true, fake::kInjectedError,
         kJavaw},
        {"the folder listings fail: one by one", "read_folder_identities", 1, true,
         fake::kInjectedError, kCopy},
        {"the copy folder's listing fails: one by one", "read_folder_identities", 2, false,
         fake::kInjectedError, kCopy},
        {"the listed identities fail: one by one", "listed_identity", 1, true, fake::kInjectedError,
         kCopy},
        // bin's listing cannot be read, and its directory search finds
        // nothing, fails or breaks off.
        {"the search of bin finds nothing", "find_first_file", 1, false, 2, kCopy},
        {"the search of bin fails", "find_first_file", 1, false, 5, kJavaw},
        {"the search of bin breaks off", "find_next_file", 1, false, fake::kInjectedError, kJavaw},
        {"the walk of bin's listing breaks off", "next_listed_entry", 1, false,
         fake::kInjectedError, kJavaw},
        // ".", "..", java.dll, javaw.exe, jli.dll and the end: the copy
        // folder's walk comes next, and the searches sweep in its place.
        {"the walk of the copy folder's listing breaks off", "next_listed_entry", 7, true,
         fake::kInjectedError, kCopy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        fake::files().add_folder(kFolder);
        fake::files().add_file(kBin + "\\jli.dll", 300);
        fake::files().add_file(kBin + "\\java.dll", 700);
        fake::fail_call_of(c.op, c.n, c.from_then_on, c.error);
        if (std::string(c.op) == "copy_file") fake::fail_call_of("create_hard_link", 2, true);
        if (std::string(c.op).rfind("find_", 0) == 0) {
            fake::fail_call_of("read_folder_identities", 1, true);
        }

        EXPECT_EQ(prepare(1), c.expected);
        if (c.expected == kCopy && std::string(c.op) != "find_first_file") {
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
        // Nothing of a folder just made is deleted.
        EXPECT_THAT(deleted_targets(), ::testing::Each(kCopy));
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
        // The walk of bin's listing breaks off: no copy. The walk of the
        // copy folder's breaks off: the directory searches sweep and count
        // instead. It comes after two walks of bin's (".", "..", javaw.exe
        // and the end): the proof beside the start finds the old copy not
        // javaw.exe's file, and the copy is made by a second proof.
        {"next_listed_entry", 1, false, true, kJavaw},
        {"next_listed_entry", 9, false, true, kCopy},
        {"next_listed_entry", 9, true, true, kCopy},
        // The old copy, not javaw.exe's file, cannot be deleted: it is
        // never made a copy of, and never started.
        {"delete_file", 1, true, true, kJavaw},
        // The sweep cannot delete another launcher's copy: it stays.
        {"delete_file", 2, true, true, kCopy},
        // The link fails once: a copy is made, then replaced by a link.
        {"create_hard_link", 1, false, true, kCopy},
        {"create_hard_link", 1, false, false, kCopy},
        // The links keep failing: a copy, proven by its bytes.
        {"create_hard_link", 1, true, true, kCopy},
        // The guard fails once: the file is looked at again.
        {"open_file_guard", 1, false, false, kCopy},
        {"open_file_guard", 1, true, false, kJavaw},
        // The old copy, not proven by the listings, is looked at by its
        // identity, which cannot be read: nothing is proven by it.
        {"file_identity", 1, false, true, kCopy},
        {"file_identity", 1, true, true, kJavaw},
        // On a volume without links, the comparison of the bytes fails.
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
            fake::files().find(kFolder)->links_refused = true;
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

// The fresh link can be deleted by another launcher's clean-up before its
// guard is open (the guard then fails): after the first hold it is looked
// at again eight times, and then javaw.exe is started.
TEST_F(PrivateCopyTest, ACopyThatCannotBeGuardedIsLookedAtAgainEightTimes) {
    struct Case {
        int guard_failures;
        bool copied;
        size_t guards;  // the hold, the looks, and javaw.exe's for the last one
    };
    const Case cases[] = {{1, true, 3}, {3, true, 5}, {8, true, 10}, {9, false, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guard_failures);
        SetUp();
        for (int n = 1; n <= c.guard_failures; ++n) fake::fail_call_of("open_file_guard", n);

        EXPECT_EQ(prepare(1), c.copied ? kCopy : kJavaw);

        EXPECT_EQ(fake::calls_of("open_file_guard").size(), c.guards);
        EXPECT_EQ(guards_on(kCopy), c.copied ? 1 : 0);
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
    const std::string long_name = std::string(220, 'n') + ".exe";
    const Case cases[] = {
        // <home>\corvanel-tmp\demo.exe: 22 characters after the home; a
        // path takes 259.
        {"copy path of 259 characters", 237, "C:\\Apps\\demo.exe", true},
        {"copy path of 260 characters", 238, "C:\\Apps\\demo.exe", false},
        // <home>\corvanel-tmp\*.exe is 18 after the home, the copy of "d" 15.
        {"clean-up pattern does not fit", 242, "C:\\Apps\\d", false},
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

    // The sweep passes over its own copy, demo.exe.
    EXPECT_THAT(deleted_targets(), ElementsAre(folder + "\\a.exe", folder + "\\z.exe"));
    EXPECT_TRUE(fake::files().exists(folder + "\\" + std::string(120, 'l') + ".exe"));
}

}  // namespace
