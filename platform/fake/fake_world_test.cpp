// The fake platform itself: the call log, fault injection and the areas'
// world rules that the logic's tests rely on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/fake/fake.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/shell.h"
#include "platform/ui.h"

using ::testing::ElementsAre;

namespace {

// The reset before each test drops faults, log records and world state left by the previous one,
// so call numbers in a test start at 1.
class FakeWorld : public ::testing::Test {
   protected:
    void SetUp() override { fake::reset(); }
};

TEST_F(FakeWorld, LogsEveryCallInOrder) {
    platform::get_main_module();
    // A null status is enough here, since the result is ignored and the record of the call is what
    // counts.
    platform::file_status_query("C:\\x", nullptr);
    platform::shell_execute("open", "https://example.test/", 1);
    // An operation without detail is logged as its bare name with no trailing space, which is why
    // "get_main_module" matches exactly.
    EXPECT_THAT(fake::calls(), ElementsAre("get_main_module", "file_status_query C:\\x",
                                           "shell_execute open https://example.test/ 1"));
    EXPECT_THAT(fake::calls_of("shell_execute"),
                ElementsAre("shell_execute open https://example.test/ 1"));
}

TEST_F(FakeWorld, FailsTheNthCallOnceOrFromThenOn) {
    fake::files().add_file("C:\\a.txt", 3);
    platform::FileStatus status{};
    // Adding a file is world setup and not a logged call, so the three queries are calls 1, 2 and
    // 3. The second fails and the third works again, as the fault holds for one call.
    fake::fail_call(2);
    EXPECT_EQ(platform::file_status_query("C:\\a.txt", &status), 1);
    EXPECT_EQ(platform::file_status_query("C:\\a.txt", &status), 0);
    EXPECT_EQ(fake::last_error(), fake::kInjectedError);
    EXPECT_EQ(platform::file_status_query("C:\\a.txt", &status), 1);
    EXPECT_THAT(fake::injected_calls(), ElementsAre(2u));

    fake::reset();
    fake::files().add_file("C:\\a.txt", 3);
    // This counts queries alone: get_main_module is call 1 and the queries are calls 2, 3 and 4.
    // The second query is therefore the first to fail, and the one after it fails too.
    fake::fail_call_of("file_status_query", 2, true, 5);
    platform::get_main_module();
    EXPECT_EQ(platform::file_status_query("C:\\a.txt", &status), 1);
    EXPECT_EQ(platform::file_status_query("C:\\a.txt", &status), 0);
    EXPECT_EQ(platform::file_status_query("C:\\a.txt", &status), 0);
    EXPECT_EQ(fake::last_error(), 5u);
    // Injected calls are numbered over all operations, even when the fault counted one operation:
    // queries 2 and 3 appear as calls 3 and 4.
    EXPECT_THAT(fake::injected_calls(), ElementsAre(3u, 4u));
}

TEST_F(FakeWorld, ResourceBytesAreExactlyTheStoredOnes) {
    // Two bytes with no NUL after them: the size must come back as 2, and the check below uses
    // memcmp because the data is not a C string.
    fake::set_config_bytes(101, {'a', 'b'});
    platform::ResourceHandle entry = platform::find_resource(nullptr, platform::kRtRcdata, 101,
                                                             platform::kLanguageNeutralDefault);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(platform::sizeof_resource(nullptr, entry), 2u);
    const void* bytes = platform::lock_resource(platform::load_resource(nullptr, entry));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::memcmp(bytes, "ab", 2), 0);
    // Neither another language nor another id falls back to the stored entry, so the logic has to
    // ask with the exact pair.
    EXPECT_EQ(platform::find_resource(nullptr, platform::kRtRcdata, 101, 0x0409), nullptr);
    EXPECT_EQ(platform::find_resource(nullptr, platform::kRtRcdata, 102, 0x0400), nullptr);
}

TEST_F(FakeWorld, LoadLibraryOpensOnlyAKnownModuleFile) {
    // The letter case differs from the path used further down, yet the same module file is found,
    // as on a file system that ignores case.
    void* module = platform::load_library("c:\\apps\\DEMO.exe");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(fake::module_name(module), "lib1");
    EXPECT_EQ(platform::load_library("C:\\Apps\\other.exe"), nullptr);
    // A set error wins over a file that exists: the demo.exe that loaded above now gives null and
    // leaves 5 as the last error.
    fake::process().load_library_error = 5;
    EXPECT_EQ(platform::load_library("C:\\Apps\\demo.exe"), nullptr);
    EXPECT_EQ(fake::last_error(), 5u);
}

TEST_F(FakeWorld, ModuleFileNameIsCutToTheBufferAsTheSystemDoes) {
    // The path is 3 + 300 + 4 = 307 characters long, well over the 260-byte buffer.
    fake::process().module_file_name = "C:\\" + std::string(300, 'a') + ".exe";
    char buffer[260];
    // A result equal to the buffer size is the sign of a cut path. The buffer then holds 259
    // characters and a NUL, so a caller that checks for zero alone would take the cut path as
    // whole.
    EXPECT_EQ(platform::get_module_file_name(fake::kMainModule, buffer, sizeof buffer), 260u);
    EXPECT_EQ(std::strlen(buffer), 259u);
}

TEST_F(FakeWorld, FileStatusQueryRules) {
    fake::files().add_file("C:\\Apps\\jre\\bin\\javaw.exe", 1234);
    // The sevens are marker values, so that a size of 1234 can only have come from the query.
    platform::FileStatus status{7, 7, 7};
    // A relative path in another letter case still finds the file, because it is resolved against
    // the current folder, which is C:\Apps after a reset.
    EXPECT_EQ(platform::file_status_query("jre\\BIN\\JAVAW.EXE", &status), 1);
    EXPECT_EQ(status.size, 1234u);
    EXPECT_EQ(platform::file_status_query("C:\\Apps\\jre", &status), 1);
    EXPECT_EQ(status.attributes & platform::kFileAttributeDirectory,
              platform::kFileAttributeDirectory);

    // A failed query must leave the caller's structure alone, so the size has to stay 7 for each
    // path in the loop.
    platform::FileStatus untouched{7, 7, 7};
    // The query works like a directory search, so a trailing separator, a wildcard and a drive
    // root fail just as a missing file does, even where the folder itself exists.
    for (const char* path : {"C:\\Apps\\jre\\", "C:\\Apps\\jre\\bin\\javaw.ex?",
                             "C:\\Apps\\*", "C:\\Apps\\missing", "", "C:\\"}) {
        EXPECT_EQ(platform::file_status_query(path, &untouched), 0) << path;
        EXPECT_EQ(untouched.size, 7u) << path;
    }
}

TEST_F(FakeWorld, DirectorySearchMatchesOneFolderWithoutLetterCase) {
    auto& files = fake::files();
    files.add_file("C:\\h\\corvanel-tmp\\a.exe");
    files.add_file("C:\\h\\corvanel-tmp\\B.EXE");
    files.add_file("C:\\h\\corvanel-tmp\\notes.txt");
    // A folder whose name fits the pattern is listed like a file, so the logic must look at the
    // attributes before treating a match as a program. The file inside it must not show up, as the
    // search does not descend.
    files.add_folder("C:\\h\\corvanel-tmp\\sub.exe");
    files.add_file("C:\\h\\corvanel-tmp\\sub.exe\\deep.exe");
    platform::FindData data{};
    platform::FindHandle find = platform::find_first_file("C:\\h\\corvanel-tmp\\*.exe", &data);
    ASSERT_NE(find, nullptr);
    // The first match arrives with the handle, so it has to be stored before the loop asks for the
    // next one.
    std::vector<std::string> names{data.name};
    while (platform::find_next_file(find, &data)) names.push_back(data.name);
    platform::find_close(find);
    EXPECT_THAT(names, ElementsAre("a.exe", "B.EXE", "sub.exe"));
    // An entry left in open_finds would mean a search handle that was not closed.
    EXPECT_TRUE(files.open_finds.empty());
    // The two failures differ in their code: 2 when the folder exists but nothing matches, 3 when
    // the folder itself is missing.
    EXPECT_EQ(platform::find_first_file("C:\\h\\corvanel-tmp\\*.dll", &data), nullptr);
    EXPECT_EQ(fake::last_error(), 2u);
    EXPECT_EQ(platform::find_first_file("C:\\nowhere\\*.exe", &data), nullptr);
    EXPECT_EQ(fake::last_error(), 3u);
}

TEST_F(FakeWorld, AttributesAndTheirErrorCodes) {
    fake::files().add_file("C:\\Apps\\x.exe").read_only = true;
    EXPECT_EQ(platform::get_file_attributes("C:\\Apps\\x.exe") & platform::kFileAttributeReadonly,
              1u);
    // The invalid value stands for failure, and the last error tells a missing file (2) from a
    // missing folder (3).
    EXPECT_EQ(platform::get_file_attributes("C:\\Apps\\y.exe"), platform::kInvalidFileAttributes);
    EXPECT_EQ(fake::last_error(), 2u);
    EXPECT_EQ(platform::get_file_attributes("C:\\No\\y.exe"), platform::kInvalidFileAttributes);
    EXPECT_EQ(fake::last_error(), 3u);
}

TEST_F(FakeWorld, DeleteAndCopyRespectRunningAndReadOnlyFiles) {
    auto& files = fake::files();
    files.add_file("C:\\h\\bin\\javaw.exe", 100);
    files.add_file("C:\\h\\t\\running.exe", 100).in_use = true;
    files.add_file("C:\\h\\t\\locked.exe").read_only = true;
    files.add_file("C:\\h\\t\\old.exe");
    // Deleting a running program gives 5 (access denied), while copying over it further down gives
    // 32 (sharing violation). Logic that looks at one code alone would miss the other case.
    EXPECT_EQ(platform::delete_file("C:\\h\\t\\running.exe"), 0);
    EXPECT_EQ(fake::last_error(), 5u);
    EXPECT_EQ(platform::delete_file("C:\\h\\t\\locked.exe"), 0);
    // The path names a folder, which delete_file refuses.
    EXPECT_EQ(platform::delete_file("C:\\h\\t"), 0);
    EXPECT_EQ(platform::delete_file("C:\\h\\t\\old.exe"), 1);
    EXPECT_FALSE(files.exists("C:\\h\\t\\old.exe"));

    EXPECT_EQ(platform::copy_file("C:\\h\\bin\\javaw.exe", "C:\\h\\t\\running.exe", 0), 0);
    EXPECT_EQ(fake::last_error(), 32u);
    // Copying to a new name in the same folder works, and the copy takes over the size of 100; a
    // missing target folder gives 3 instead.
    EXPECT_EQ(platform::copy_file("C:\\h\\bin\\javaw.exe", "C:\\h\\t\\demo.exe", 0), 1);
    EXPECT_EQ(files.find("C:\\h\\t\\demo.exe")->size, 100u);
    EXPECT_EQ(platform::copy_file("C:\\h\\bin\\javaw.exe", "C:\\h\\none\\demo.exe", 0), 0);
    EXPECT_EQ(fake::last_error(), 3u);
}

TEST_F(FakeWorld, GuardKeepsAFileUntilClosed) {
    fake::files().add_file("C:\\h\\bin\\javaw.exe", 100);
    fake::files().add_file("C:\\h\\t\\demo.exe", 100);
    platform::FileHandle guard = platform::open_file_guard("C:\\h\\t\\demo.exe");
    ASSERT_NE(guard, nullptr);
    // While the guard is open the file can be neither deleted nor overwritten. The same delete
    // succeeds once the handle is closed, which shows that the guard alone was holding it.
    EXPECT_EQ(platform::delete_file("C:\\h\\t\\demo.exe"), 0);
    EXPECT_EQ(platform::copy_file("C:\\h\\bin\\javaw.exe", "C:\\h\\t\\demo.exe", 0), 0);
    EXPECT_EQ(platform::close_handle(guard), 1);
    EXPECT_EQ(platform::delete_file("C:\\h\\t\\demo.exe"), 1);
    // The file is gone by now, and a guard does not create one: opening gives null.
    EXPECT_EQ(platform::open_file_guard("C:\\h\\t\\demo.exe"), nullptr);
}

// What the private copy relies on: contents compared through a guard, the
// time of the last write kept by a copy and shown by the status and the
// listing, a link shown as one.
TEST_F(FakeWorld, ContentsTimesAndLinksAsTheSystemShowsThem) {
    // All three files have a size of 300, so the comparisons below can differ by content alone.
    fake::Entry& source = fake::files().add_file("C:\\h\\bin\\jli.dll", 300);
    source.content = "jli";
    source.modified = 42;
    fake::files().add_file("C:\\h\\t\\same.dll", 300).content = "jli";
    fake::files().add_file("C:\\h\\t\\other.dll", 300).content = "xyz";
    fake::files().add_folder("C:\\h\\link").reparse_point = true;

    for (const auto& [name, same] : {std::pair{"same.dll", 1}, std::pair{"other.dll", 0}}) {
        platform::FileHandle guard =
            platform::open_file_guard((std::string("C:\\h\\t\\") + name).c_str());
        ASSERT_NE(guard, nullptr);
        EXPECT_EQ(platform::same_contents(guard, "C:\\h\\bin\\jli.dll"), same) << name;
        // A missing second file counts as different, so a caller cannot tell it from a real
        // mismatch by this result.
        EXPECT_EQ(platform::same_contents(guard, "C:\\h\\missing.dll"), 0) << name;
        platform::close_handle(guard);
    }
    // A fresh handle that was not opened as a guard compares as different too.
    EXPECT_EQ(platform::same_contents(fake::new_handle(), "C:\\h\\bin\\jli.dll"), 0);

    ASSERT_EQ(platform::copy_file("C:\\h\\bin\\jli.dll", "C:\\h\\t\\jli.dll", 0), 1);
    platform::FileStatus status{};
    ASSERT_EQ(platform::file_status_query("C:\\h\\t\\jli.dll", &status), 1);
    // The copy carries the source's time of 42, so an unchanged copy can be recognised by size and
    // time.
    EXPECT_EQ(status.modified, 42u);
    platform::FileStatus quick{};
    ASSERT_EQ(platform::get_file_status("C:\\h\\t\\jli.dll", &quick), 1);
    EXPECT_EQ(quick.size, 300u);
    EXPECT_EQ(quick.modified, 42u);
    // Unlike the file status query, no search: a trailing separator on a
    // folder is its path, and nothing is there for a missing file.
    EXPECT_EQ(platform::get_file_status("C:\\h\\t\\", &quick), 1);
    EXPECT_EQ(platform::get_file_status("C:\\h\\t\\none.dll", &quick), 0);
    platform::FindData entry{};
    platform::FindHandle find = platform::find_first_file("C:\\h\\bin\\*.dll", &entry);
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(entry.modified, 42u);
    platform::find_close(find);
    ASSERT_EQ(platform::file_status_query("C:\\h\\link", &status), 1);
    // A link to a folder has both bits set, so a test of the directory bit alone would take it for
    // a plain folder.
    EXPECT_EQ(status.attributes &
                  (platform::kFileAttributeDirectory | platform::kFileAttributeReparsePoint),
              platform::kFileAttributeDirectory | platform::kFileAttributeReparsePoint);
}

TEST_F(FakeWorld, FoldersCurrentFolderAndEnvironment) {
    auto& files = fake::files();
    // The folder exists but refuses new entries, which gives 5, whereas a missing parent gives 3.
    files.add_folder("C:\\h").deny_write = true;
    EXPECT_EQ(platform::create_directory("C:\\h\\corvanel-tmp"), 0);
    EXPECT_EQ(fake::last_error(), 5u);
    EXPECT_EQ(platform::create_directory("C:\\none\\corvanel-tmp"), 0);
    EXPECT_EQ(fake::last_error(), 3u);
    EXPECT_EQ(platform::create_directory("C:\\Apps\\corvanel-tmp"), 1);
    // Creating the same folder again fails with 183 (already exists), a code that a caller can
    // accept when it just needs the folder to be there.
    EXPECT_EQ(platform::create_directory("C:\\Apps\\corvanel-tmp"), 0);
    EXPECT_EQ(fake::last_error(), 183u);

    EXPECT_EQ(platform::set_current_directory("c:\\apps\\corvanel-tmp"), 1);
    char buffer[260];
    // On success the result is the length without the NUL: 3 + 4 + 1 + 12 = 20. With too small a
    // buffer it is the size needed, NUL included, so 21. The text keeps the letter case it was set
    // with.
    EXPECT_EQ(platform::get_current_directory(sizeof buffer, buffer), 20u);
    EXPECT_STREQ(buffer, "c:\\apps\\corvanel-tmp");
    EXPECT_EQ(platform::get_current_directory(5, buffer), 21u);
    EXPECT_EQ(platform::set_current_directory("C:\\missing"), 0);

    EXPECT_EQ(platform::set_environment_variable("=C:", "C:\\Apps"), 1);
    // The lookup uses a lower-case name for a variable set in upper case, so environment names
    // compare without regard to case.
    EXPECT_EQ(files.environment.at("=c:"), "C:\\Apps");
}

TEST_F(FakeWorld, PathsResolveAgainstTheCurrentFolder) {
    fake::files().current_dir = "D:\\Work\\sub";
    EXPECT_EQ(fake::full_path("jre\\bin"), "D:\\Work\\sub\\jre\\bin");
    // ".." removes "sub", and the forward slash comes out as a backslash.
    EXPECT_EQ(fake::full_path("..\\x/y"), "D:\\Work\\x\\y");
    // A path that starts with one separator takes its drive from the current folder, here D:.
    EXPECT_EQ(fake::full_path("\\top"), "D:\\top");
    EXPECT_EQ(fake::full_path("C:\\a\\.\\b\\"), "C:\\a\\b");
    // A bare drive letter means the current folder on that drive. D: is the current drive and
    // gives its folder; nothing is known for C:, so its root is used.
    EXPECT_EQ(fake::full_path("C:"), "C:\\");
    EXPECT_EQ(fake::full_path("d:"), "D:\\Work\\sub");
    // Server and share together act as the root, and ".." removes "a" behind them.
    EXPECT_EQ(fake::full_path("\\\\srv\\share\\a\\..\\b"), "\\\\srv\\share\\b");
    EXPECT_EQ(fake::parent_of("C:\\x"), "C:\\");
}

TEST_F(FakeWorld, CreateProcessRecordsTheChildAsItStarted) {
    auto& files = fake::files();
    files.add_file("C:\\Apps\\jre\\bin\\javaw.exe", 10);
    files.environment["=C:"] = "C:\\Apps";
    // The command line is a writable array because the real call may change its buffer, which a
    // string literal would not allow.
    char line[] = "\"jre\\bin\\javaw.exe\" -jar x";
    platform::ProcessHandle process = nullptr;
    platform::ThreadHandle thread = nullptr;
    ASSERT_EQ(platform::create_process("jre\\bin\\javaw.exe", line, 0, &process, &thread), 1);
    const fake::Child* child = fake::child_of(process);
    ASSERT_NE(child, nullptr);
    // The child is recorded with the resolved full path, although it was started with a relative
    // one.
    EXPECT_EQ(child->image_path, "C:\\Apps\\jre\\bin\\javaw.exe");
    EXPECT_EQ(child->command_line, line);
    EXPECT_EQ(child->current_dir, "C:\\Apps");
    EXPECT_EQ(child->environment.at("=C:"), "C:\\Apps");
    // Starting a program marks its file as in use, so a later delete or copy over it fails as for
    // a running one.
    EXPECT_TRUE(files.find("C:\\Apps\\jre\\bin\\javaw.exe")->in_use);

    uint32_t status = 0;
    EXPECT_EQ(platform::get_exit_code_process(process, &status), 1);
    // 259 means still active. The child reports it until the test sets an exit status, here 3.
    EXPECT_EQ(status, 259u);
    fake::process().children[0].exit_status = 3;
    EXPECT_EQ(platform::get_exit_code_process(process, &status), 1);
    EXPECT_EQ(status, 3u);
    // The invalid handle is no error here: the call succeeds and reports 259, so a caller that
    // missed a failed start would see a child that seems to keep running.
    EXPECT_EQ(platform::get_exit_code_process(platform::kInvalidHandle, &status), 1);
    EXPECT_EQ(status, 259u);
}

TEST_F(FakeWorld, CreateProcessFailsAsTheSystemWould) {
    auto& files = fake::files();
    files.add_folder("C:\\Apps\\folder.exe");
    files.add_file("C:\\Apps\\text.exe", 5).not_executable = true;
    files.add_file("C:\\Apps\\good.exe", 5);
    struct Case {
        const char* application;
        uint32_t error;
    } cases[] = {{"C:\\Apps\\missing.exe", 2},
                 {"C:\\None\\x.exe", 3},
                 {"C:\\Apps\\folder.exe", 5},
                 {"C:\\Apps\\text.exe", 193}};
    for (const Case& c : cases) {
        char line[] = "x";
        platform::ProcessHandle process = nullptr;
        platform::ThreadHandle thread = nullptr;
        EXPECT_EQ(platform::create_process(c.application, line, 0, &process, &thread), 0);
        EXPECT_EQ(fake::last_error(), c.error) << c.application;
    }
    // The forced error applies even to good.exe, which could otherwise start. None of the five
    // failed attempts may leave a child record.
    fake::process().create_process_error = 1816;
    char line[] = "x";
    platform::ProcessHandle process = nullptr;
    platform::ThreadHandle thread = nullptr;
    EXPECT_EQ(platform::create_process("C:\\Apps\\good.exe", line, 0, &process, &thread), 0);
    EXPECT_EQ(fake::last_error(), 1816u);
    EXPECT_TRUE(fake::process().children.empty());
}

TEST_F(FakeWorld, ExitProcessDoesNotEndTheTest) {
    // The exception stands in for the end of the process, so no code after the call runs, and the
    // exit code is kept for the test to read.
    EXPECT_THROW(platform::exit_process(7), fake::ProcessExit);
    EXPECT_THAT(fake::process().exits, ElementsAre(7u));
}

TEST_F(FakeWorld, RegistryEnumeratesInOrderAndTracksOpenKeys) {
    auto& registry = fake::registry();
    // 1.6.0 is added before 1.4.2 on purpose: the enumeration follows the order of adding and is
    // not sorted by version.
    registry.add_key("SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.6.0");
    registry.add_key("SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.4.2");
    registry.set_string("SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.6.0", "JavaHome", "C:\\J");
    platform::KeyHandle key = nullptr;
    ASSERT_EQ(platform::reg_open_key(platform::kLocalMachine,
                                     "SOFTWARE\\JavaSoft\\Java Runtime Environment", 0x9, &key),
              0);
    char name[16];
    // The length works both ways: it holds the buffer size on entry and the name length without
    // the NUL on return. It must be set again before each call, or the next one would see a buffer
    // of 5.
    uint32_t length = sizeof name;
    EXPECT_EQ(platform::reg_enum_key(key, 0, name, &length), 0);
    EXPECT_STREQ(name, "1.6.0");
    EXPECT_EQ(length, 5u);
    length = sizeof name;
    EXPECT_EQ(platform::reg_enum_key(key, 1, name, &length), 0);
    EXPECT_STREQ(name, "1.4.2");
    // "1.6.0" needs 6 bytes with its NUL, so a buffer of 5 gives 234 (more data). An index past
    // the last key gives 259 (no more items), which ends a normal walk.
    length = 5;
    EXPECT_EQ(platform::reg_enum_key(key, 0, name, &length), 234);
    length = sizeof name;
    EXPECT_EQ(platform::reg_enum_key(key, 2, name, &length), 259);
    EXPECT_EQ(registry.open_keys.size(), 1u);
    EXPECT_EQ(platform::reg_close_key(key), 0);
    EXPECT_TRUE(registry.open_keys.empty());

    ASSERT_EQ(
        platform::reg_open_key(platform::kLocalMachine,
                               "SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.6.0", 0x1, &key),
        0);
    uint8_t data[8];
    uint32_t type = 0;
    // Three bytes are too few for "C:\J" and its NUL, so the call gives 234 and puts the needed
    // size, 5, in `size`. Unlike the key name's length, a value's size counts the NUL.
    uint32_t size = 3;
    EXPECT_EQ(platform::reg_query_value(key, "JavaHome", &type, data, &size), 234);
    EXPECT_EQ(size, 5u);
    size = sizeof data;
    EXPECT_EQ(platform::reg_query_value(key, "JavaHome", &type, data, &size), 0);
    EXPECT_EQ(size, 5u);
    EXPECT_STREQ(reinterpret_cast<char*>(data), "C:\\J");
    // This key was opened with 0x1, which allows reading values but not listing subkeys, so the
    // result is 5 (access denied); the earlier 0x9 allowed both.
    length = sizeof name;
    EXPECT_EQ(platform::reg_enum_key(key, 0, name, &length), 5);  // no enumeration right
    platform::reg_close_key(key);
    EXPECT_THAT(
        fake::calls_of("reg_open_key"),
        ElementsAre("reg_open_key SOFTWARE\\JavaSoft\\Java Runtime Environment 0x9",
                    "reg_open_key SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.6.0 0x1"));
}

TEST_F(FakeWorld, MessageBoxRecordsAndRunsItsScriptWhileOpen) {
    int seen = 0;
    // The script runs inside the message_box call, and its return value becomes the answer to the
    // box. `seen` turning 4, the length of "text", proves that it ran and got the box's own data.
    fake::message_boxes().while_open = [&](const fake::MessageBoxCall& box) {
        seen = static_cast<int>(box.text.size());
        return 2;
    };
    EXPECT_EQ(platform::message_box("text", "caption", 0), 2);
    EXPECT_EQ(seen, 4);
    ASSERT_EQ(fake::message_boxes().shown.size(), 1u);
    EXPECT_EQ(fake::message_boxes().shown[0].caption, "caption");
}

TEST_F(FakeWorld, ResetEmptiesEveryArea) {
    // Two areas are filled directly and two through platform calls, so that there are log records
    // to clear as well.
    fake::files().add_file("C:\\x");
    fake::registry().add_key("K");
    platform::message_box("t", "c", 0);
    platform::shell_execute("open", "x", 1);
    fake::reset();
    EXPECT_FALSE(fake::files().exists("C:\\x"));
    EXPECT_TRUE(fake::registry().keys.empty());
    EXPECT_TRUE(fake::message_boxes().shown.empty());
    EXPECT_TRUE(fake::shell().executed.empty());
    EXPECT_TRUE(fake::calls().empty());
}

// A listing is walked in its order, "." and ".." first, every entry with
// its attributes (folders and links too); the end is told apart from a
// walk that cannot go on, and a slot read again forgets what it held.
TEST_F(FakeWorld, AListingIsWalkedEntryByEntryToItsEnd) {
    // b.dll is added before A.EXE but is expected after it: the listing is sorted by name without
    // regard to case.
    fake::files().add_file("C:\\h\\t\\b.dll", 1).read_only = true;
    fake::files().add_file("C:\\h\\t\\A.EXE", 1);
    fake::files().add_folder("C:\\h\\t\\sub");
    fake::files().add_folder("C:\\h\\t\\link").reparse_point = true;
    fake::files().add_file("C:\\h\\t\\sub\\inner.dll", 1);
    ASSERT_EQ(platform::read_folder_identities(1, "C:\\h\\t"), 1);

    std::vector<std::pair<std::string, uint32_t>> walked;
    uint32_t cursor = 0;
    platform::ListedEntry entry{};
    // The loop ends on 0 for the end of the listing and for a failure alike, so the last error
    // must be checked right after it.
    while (platform::next_listed_entry(1, &cursor, &entry)) {
        walked.emplace_back(entry.name, entry.attributes);
    }
    EXPECT_EQ(platform::get_last_error(), platform::kErrorNoMoreFiles);
    // The attributes are sums of bits: 0x21 is archive (0x20) with read-only (0x1), and 0x410 is a
    // folder (0x10) with the link bit (0x400). inner.dll is absent because the listing covers one
    // folder level.
    EXPECT_EQ(walked, (std::vector<std::pair<std::string, uint32_t>>{{".", 0x10},
                                                                   {"..", 0x10},
                                                                   {"A.EXE", 0x20},
                                                                   {"b.dll", 0x21},
                                                                   {"link", 0x410},
                                                                   {"sub", 0x10}}));
    // Asking again at the end gives 0 once more and does not start over.
    EXPECT_EQ(platform::next_listed_entry(1, &cursor, &entry), 0);

    // The cursor goes back to the start, so the failures below cannot come from a walk that was
    // already at its end.
    cursor = 0;
    EXPECT_EQ(platform::next_listed_entry(0, &cursor, &entry), 0);  // slot 0 holds nothing
    EXPECT_NE(platform::get_last_error(), platform::kErrorNoMoreFiles);
    // Reading a missing folder into slot 1 also drops the earlier listing. If it stayed, the next
    // call would hand out entries of the wrong folder.
    EXPECT_EQ(platform::read_folder_identities(1, "C:\\h\\missing"), 0);
    EXPECT_EQ(platform::next_listed_entry(1, &cursor, &entry), 0);
    EXPECT_NE(platform::get_last_error(), platform::kErrorNoMoreFiles);
}

}  // namespace
