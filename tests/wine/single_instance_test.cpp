// One running instance on the real launcher under Wine, with the recording
// stand-in as the application: it takes each request from the folder that
// the launcher names to it, as the README's Java class does, and records
// each delivery. Later launches hand their folder and arguments over exactly
// once; ten at once give ten deliveries and no second runtime; a killed
// first instance leaves no name behind; a hung one makes a later launch
// start the application itself once its time-out has passed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/wine/instance_records.h"
#include "tests/wine/launch_fixture.h"

namespace rig {
namespace {

class SingleInstanceTest : public LaunchTest {
   protected:
    void SetUp() override {
        LaunchTest::SetUp();
        // Without the rig there is no test folder to lay the runtime in.
        if (HasFatalFailure()) return;
        install_standin(folder() / "app" / "jre");
    }
    // The instance folder, in the prefix's own %LOCALAPPDATA% (Wine sets it
    // for every process, whatever the environment says), goes with the test.
    void TearDown() override {
        if (!instance_folder_.empty()) fs::remove_all(instance_folder_);
        LaunchTest::TearDown();
    }

    // The instance folder that the first instance's command line names.
    const fs::path& instance_folder(const RuntimeStart& first) {
        instance_folder_ = instance_folder_of(first);
        EXPECT_FALSE(instance_folder_.empty()) << first.command_line;
        return instance_folder_;
    }

    // The launcher with the single instance on, its identity the test's own.
    fs::path single_launcher(const std::string& timeout = "20") {
        return launcher(
            folder() / "app" / "demo.exe",
            {{CFG_RUNTIME_DIR, "jre"},
             {CFG_SINGLE_INSTANCE, "session"},
             {CFG_SINGLE_INSTANCE_NAME,
              "corvanel-test." +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())},
             {CFG_SINGLE_INSTANCE_TIMEOUT, timeout}});
    }

    // Every launch's environment: what the stand-in does as the application.
    std::map<std::string, std::string> environment(const std::string& mode = "take",
                                                   const std::string& stay_ms = "120000") {
        return instance_environment(win("stop"), win("deliveries.jsonl"), mode, stay_ms);
    }

    // The fields of each delivery recorded, waiting for `count`.
    std::vector<std::vector<std::string>> deliveries(size_t count, int timeout_ms = 30000) {
        return deliveries_in(folder() / "deliveries.jsonl", count, timeout_ms);
    }

    // Ends the stand-in that runs as the application.
    void stop(uint32_t pid) {
        write_file(folder() / "stop", "");
        EXPECT_TRUE(wait_for_end({pid}, 20000));
    }

    // The deliveries of numbered launches `from` to `to` - 1 started from
    // the test's folder, in order.
    std::vector<std::vector<std::string>> numbered_deliveries(int from, int to) {
        std::vector<std::vector<std::string>> out;
        for (int i = from; i < to; ++i) out.push_back({win(), std::to_string(i)});
        return sorted(out);
    }
    static std::vector<std::vector<std::string>> sorted(std::vector<std::vector<std::string>> v) {
        std::sort(v.begin(), v.end());
        return v;
    }

    // The files left in the instance folder but its owner's process id.
    std::vector<std::string> left_requests() {
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(instance_folder_))
            if (entry.path().filename() != "owner")
                left.push_back(entry.path().filename().string());
        return left;
    }

   private:
    fs::path instance_folder_;
};

struct Forwarded {
    const char* what;
    std::string tail;                    // after the launcher's quoted path
    std::vector<std::string> arguments;  // what the application gets
    bool wide = false;                   // started with CreateProcessW (UTF-8 texts)
};

std::vector<Forwarded> forwarded_cases() {
    std::vector<Forwarded> cases = {
        {"plain", "report.txt --fast", {"report.txt", "--fast"}},
        {"blanks",
         "\"C:\\My Documents\\a b.txt\"   \"\" x",
         {"C:\\My Documents\\a b.txt", "", "x"}},
        {"quotes",
         "\"say \\\"hi\\\"\" a\\\\\\\"b \"C:\\dir\\\\\"",
         {"say \"hi\"", "a\\\"b", "C:\\dir\\"}},
        {"non-ASCII",
         "\xC3\xA9t\xC3\xA9 \"\xE6\x97\xA5\xE6\x9C\xAC \xE8\xAA\x9E\"",
         {"\xC3\xA9t\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC \xE8\xAA\x9E"},
         true},
    };
    Forwarded files{"100 files of long paths", "", {}};
    for (int i = 0; i < 100; ++i) {
        const std::string path = "C:\\Documents of mine\\" + std::string(180, 'a' + i % 26) +
                                 "\\file " + std::to_string(i) + ".txt";
        files.tail += (i ? " \"" : "\"") + path + "\"";
        files.arguments.push_back(path);
    }
    cases.push_back(files);
    return cases;
}

TEST_F(SingleInstanceTest, EachLaterLaunchsArgumentsArriveOnceWithItsFolder) {
    const fs::path exe = single_launcher();
    const Report first = launch(exe, "first", {}, environment());
    ASSERT_TRUE(first.messages.empty()) << first.messages[0].text;
    const std::vector<RuntimeStart> started = runtime_starts(1);
    ASSERT_EQ(started.size(), 1u);
    // Below %LOCALAPPDATA%, in a folder of the session's, named after the identity.
    const fs::path instance = instance_folder(started[0]);
    EXPECT_EQ(instance.filename(),
              "corvanel-test.EachLaterLaunchsArgumentsArriveOnceWithItsFolder");
    EXPECT_EQ(instance.parent_path().parent_path().filename(), "instances");
    EXPECT_TRUE(fs::is_regular_file(instance / "owner"));

    std::vector<std::vector<std::string>> expected;
    int index = 0;
    for (const Forwarded& c : forwarded_cases()) {
        SCOPED_TRACE(c.what);
        const std::string from = "from " + std::to_string(index++);
        fs::create_directories(folder() / from);
        Start start;
        start.application = windows_path(exe);
        start.command_line = "\"" + start.application + "\" " + c.tail;
        start.folder = win(from);
        start.environment = environment();
        start.wide = c.wide;
        const Report later = run(start);
        EXPECT_EQ(later.exit_status, 0u);
        EXPECT_TRUE(later.messages.empty());
        std::vector<std::string> fields = {win(from)};
        fields.insert(fields.end(), c.arguments.begin(), c.arguments.end());
        expected.push_back(fields);
    }
    EXPECT_EQ(deliveries(expected.size()), expected);
    stop(started[0].pid);
    // No more: each was delivered once, and no runtime started again.
    EXPECT_EQ(deliveries(expected.size() + 1, 1000).size(), expected.size());
    EXPECT_EQ(runtime_starts(2, 1000).size(), 1u);
    EXPECT_TRUE(left_requests().empty());
}

TEST_F(SingleInstanceTest, TenLaterLaunchesAtOnceGiveTenDeliveriesAndNoSecondRuntime) {
    const fs::path exe = single_launcher();
    launch(exe, {}, {}, environment());
    const std::vector<RuntimeStart> started = runtime_starts(1);
    ASSERT_EQ(started.size(), 1u);
    instance_folder(started[0]);
    const std::vector<fs::path> ten(10, exe);
    EXPECT_EQ(start_together(ten, environment(), true), std::vector<std::string>(10, "exit 0"));
    // Each launch's own argument, its index, arrives once.
    EXPECT_EQ(sorted(deliveries(10)), numbered_deliveries(0, 10));
    stop(started[0].pid);
    EXPECT_EQ(deliveries(11, 1000).size(), 10u);
    EXPECT_EQ(runtime_starts(2, 1000).size(), 1u);
}

// With none running, ten launches race for the name: one starts the
// application, the other nine hand over to it (it takes their requests
// once it runs).
TEST_F(SingleInstanceTest, TenFirstLaunchesAtOnceStartOneApplication) {
    const fs::path exe = single_launcher();
    const std::vector<fs::path> ten(10, exe);
    const std::vector<std::string> outcomes = start_together(ten, environment(), true);
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), "exit 0"), 10) << outcomes[0];
    const std::vector<RuntimeStart> started = runtime_starts(1);
    ASSERT_EQ(started.size(), 1u);
    instance_folder(started[0]);
    // The nine others' arguments arrive once each; the one that started the
    // application has its own on the runtime's command line.
    std::vector<std::vector<std::string>> nine = sorted(deliveries(9));
    ASSERT_EQ(nine.size(), 9u);
    const size_t space = started[0].command_line.rfind(' ');
    ASSERT_NE(space, std::string::npos);
    const std::string first = started[0].command_line.substr(space + 1);
    std::vector<std::vector<std::string>> expected = numbered_deliveries(0, 10);
    expected.erase(
        std::remove(expected.begin(), expected.end(), std::vector<std::string>{win(), first}),
        expected.end());
    EXPECT_EQ(nine, expected) << "the first launch's argument: " << first;
    stop(started[0].pid);
    EXPECT_EQ(deliveries(10, 1000).size(), 9u);
    EXPECT_EQ(runtime_starts(2, 1000).size(), 1u);
}

TEST_F(SingleInstanceTest, AKilledFirstInstanceLeavesNoNameBehind) {
    const fs::path exe = single_launcher();
    std::map<std::string, std::string> killed = environment("take", "1500");
    killed["STANDIN_TERMINATE"] = "1";
    launch(exe, {}, {}, killed);
    const std::vector<RuntimeStart> first = runtime_starts(1);
    ASSERT_EQ(first.size(), 1u);
    instance_folder(first[0]);
    ASSERT_TRUE(wait_for_end({first[0].pid}, 20000));

    const Report next = launch(exe, "again", {}, environment());
    EXPECT_TRUE(next.messages.empty());
    const std::vector<RuntimeStart> starts = runtime_starts(2);
    ASSERT_EQ(starts.size(), 2u);
    // The next launch took the name itself: the application is told of the folder.
    EXPECT_NE(starts[1].command_line.find("-Dcorvanel.instance.dir="), std::string::npos);
    EXPECT_TRUE(deliveries(1, 1000).empty());
    stop(starts[1].pid);
}

TEST_F(SingleInstanceTest, AHungFirstInstanceMakesALaterLaunchStartItselfAfterTheTimeOut) {
    const fs::path exe = single_launcher("2");
    launch(exe, {}, {}, environment("hung"));
    const std::vector<RuntimeStart> first = runtime_starts(1);
    ASSERT_EQ(first.size(), 1u);
    instance_folder(first[0]);

    const Report later = launch(exe, "later", {}, environment());
    EXPECT_TRUE(later.messages.empty());
    const std::vector<RuntimeStart> starts = runtime_starts(2);
    ASSERT_EQ(starts.size(), 2u);
    // A plain launch: no identity of its own, the arguments on its command line.
    EXPECT_EQ(starts[1].command_line.find("corvanel.instance"), std::string::npos);
    EXPECT_EQ(starts[1].command_line,
              child_line(folder() / "app" / "jre" / "bin" / "javaw.exe", exe, "later"));
    EXPECT_EQ(left_requests(), std::vector<std::string>{});
    stop(first[0].pid);
    stop(starts[1].pid);
    EXPECT_TRUE(deliveries(1, 1000).empty());
}

}  // namespace
}  // namespace rig
