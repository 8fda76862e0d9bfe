// The single instance on whole launches against the fake platform: the
// first launch takes the identity and gives it to the application, a later
// one hands its folder and arguments over or, when they are not taken in
// time, starts the application itself; and under every failure of every
// call a launch is neither lost nor delivered twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_ids.h"
#include "core/messages.h"
#include "launcher/launch_fixture.h"

namespace {

const char kLocal[] = "C:\\Users\\me\\AppData\\Local";
const char kSessionFolder[] = "C:\\Users\\me\\AppData\\Local\\corvanel\\instances\\1\\Demo";
const char kGlobalFolder[] = "C:\\Users\\me\\AppData\\Local\\corvanel\\instances\\global\\Demo";
const char kSessionName[] = "Local\\corvanel.instance.Demo";
const char kGlobalName[] = "Global\\corvanel.instance.Demo";
const char kCommandLine[] = "\"C:\\Apps\\demo.exe\" a \"b c\"";
// What the application gets from that command line, after the folder.
const std::string kRequest("C:\\Work\0a\0b c\0", 14);
constexpr uint32_t kOwner = 777;

void world(const char* scope = "session", const char* timeout = "2") {
    fake::set_config(CFG_MESSAGE_TITLE, "Demo");
    fake::set_config(CFG_RUNTIME_DIR, "jre");
    bundle_runtime();
    fake::set_config(CFG_SINGLE_INSTANCE, scope);
    fake::set_config(CFG_SINGLE_INSTANCE_NAME, "Demo");
    if (timeout != nullptr) fake::set_config(CFG_SINGLE_INSTANCE_TIMEOUT, timeout);
    fake::files().environment["LOCALAPPDATA"] = kLocal;
    fake::files().add_folder(kLocal);
    fake::files().add_folder("C:\\Work");
    fake::files().current_dir = "C:\\Work";
}

// An application started earlier holds the name and its launcher wrote its
// process id.
void running_instance(const char* folder = kSessionFolder, const char* name = kSessionName) {
    fake::instance().mutexes[name] = 1;
    fake::files().add_folder(folder);
    fake::files().add_file(std::string(folder) + "\\owner").content = std::to_string(kOwner);
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The files in `folder` whose names end in `end`.
std::vector<std::string> files_ending(const std::string& folder, const std::string& end) {
    std::vector<std::string> found;
    for (const auto& [path, entry] : fake::files().entries)
        if (!entry.folder && fake::parent_of(path) == folder && ends_with(path, end))
            found.push_back(path);
    return found;
}

// The running application's side, as the documented protocol has it: on
// each of the launcher's sleeps, every waiting request is claimed (a rename
// of its own), read and deleted. Works on the fake's files directly, so that
// it makes no platform call of the launcher's.
struct Application {
    std::string folder = kSessionFolder;
    int take_on_sleep = 1;       // the first sleep on which it takes requests; 0: never
    bool hold_requests = false;  // hold each request open instead (a scanner)
    int sleeps = 0;
    std::vector<std::string> deliveries;

    void install() {
        fake::instance().during_sleep = [this] {
            ++sleeps;
            for (const std::string& path : files_ending(folder, ".request")) {
                if (hold_requests) {
                    fake::files().find(path)->guards = 1;
                    continue;
                }
                if (take_on_sleep == 0 || sleeps < take_on_sleep) continue;
                deliveries.push_back(fake::files().find(path)->content);
                fake::files().entries.erase(path);
            }
        };
    }
};

bool has_property(const fake::Child& child, const std::string& folder) {
    return child.command_line.find("\"-Dcorvanel.instance.dir=" + folder + "\" -jar ") !=
           std::string::npos;
}

using SingleInstance = LaunchFixture;

TEST_F(SingleInstance, OffMakesNoObjectAndNamesNoFolder) {
    world();
    fake::remove_config(CFG_SINGLE_INSTANCE);
    EXPECT_EQ(launch(kCommandLine), 0u);
    EXPECT_TRUE(fake::calls_of("create_named_mutex").empty());
    EXPECT_TRUE(fake::calls_of("get_session_id").empty());
    ASSERT_EQ(fake::process().children.size(), 1u);
    EXPECT_EQ(fake::process().children[0].command_line.find("corvanel.instance"),
              std::string::npos);
}

struct FirstCase {
    const char* scope;
    const char* folder;
    const char* name;
};

TEST_F(SingleInstance, TheFirstLaunchGivesTheIdentityToTheApplicationAndNamesItsFolder) {
    const FirstCase cases[] = {{"session", kSessionFolder, kSessionName},
                               {"global", kGlobalFolder, kGlobalName}};
    for (const FirstCase& c : cases) {
        SCOPED_TRACE(c.scope);
        fake::reset();
        reset_launch_state();
        world(c.scope);
        EXPECT_EQ(launch(kCommandLine), 0u);
        EXPECT_TRUE(boxes().empty());
        ASSERT_EQ(fake::process().children.size(), 1u);
        const fake::Child& child = fake::process().children[0];
        EXPECT_TRUE(has_property(child, c.folder)) << child.command_line;
        // The property goes before -jar, the user's arguments stay after it.
        EXPECT_TRUE(ends_with(child.command_line, "-jar \"C:\\Apps\\demo.exe\" a \"b c\""));
        ASSERT_EQ(fake::instance().duplicated.size(), 1u);
        EXPECT_EQ(fake::instance().duplicated[0].process, child.process);
        // The launcher's handle and the application's.
        EXPECT_EQ(fake::instance().mutexes[c.name], 2);
        const fake::Entry* folder = fake::files().find(c.folder);
        ASSERT_NE(folder, nullptr);
        EXPECT_TRUE(folder->folder);
        const fake::Entry* owner = fake::files().find(std::string(c.folder) + "\\owner");
        ASSERT_NE(owner, nullptr);
        EXPECT_EQ(owner->content, std::to_string(fake::instance().first_child_id));
    }
}

TEST_F(SingleInstance, ASecondLaunchHandsItsFolderAndArgumentsOverAndStartsNothing) {
    world();
    running_instance();
    Application application;
    application.install();
    EXPECT_EQ(launch(kCommandLine), 0u);
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(fake::process().children.empty());
    EXPECT_EQ(application.deliveries, std::vector<std::string>{kRequest});
    EXPECT_EQ(fake::instance().allowed_foreground, std::vector<uint32_t>{kOwner});
    // Allowed before the request could be taken.
    const auto& calls = fake::calls();
    size_t allowed = 0, offered = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].rfind("allow_set_foreground_window", 0) == 0) allowed = i;
        if (calls[i].rfind("move_file", 0) == 0) offered = i;
    }
    EXPECT_LT(allowed, offered);
    EXPECT_TRUE(files_ending(kSessionFolder, ".tmp").empty());
    EXPECT_TRUE(fake::calls_of("find_first_file").empty()) << "no runtime was looked for";
    // The launcher's own handle is closed; the application's stays.
    EXPECT_EQ(fake::instance().mutexes[kSessionName], 1);
}

TEST_F(SingleInstance, ARequestNotTakenInTimeIsTakenBackAndTheLaunchStartsTheApplication) {
    world("session", "3");
    running_instance();
    Application hung;
    hung.take_on_sleep = 0;
    hung.install();
    const uint32_t start = fake::instance().tick;
    launch(kCommandLine);
    EXPECT_TRUE(boxes().empty());
    ASSERT_EQ(fake::process().children.size(), 1u);
    // Not the single instance: the application is not told of a folder.
    EXPECT_EQ(fake::process().children[0].command_line.find("corvanel.instance"),
              std::string::npos);
    EXPECT_TRUE(hung.deliveries.empty());
    EXPECT_TRUE(files_ending(kSessionFolder, ".request").empty());
    EXPECT_TRUE(files_ending(kSessionFolder, ".withdrawn").empty());
    const uint32_t waited = fake::instance().tick - start;
    EXPECT_GE(waited, 3000u);
    EXPECT_LT(waited, 3100u);
}

TEST_F(SingleInstance, WithoutATimeOutEntryALaterLaunchWaitsTenSeconds) {
    world("session", nullptr);
    running_instance();
    Application hung;
    hung.take_on_sleep = 0;
    hung.install();
    const uint32_t start = fake::instance().tick;
    launch(kCommandLine);
    EXPECT_GE(fake::instance().tick - start, 10000u);
    EXPECT_LT(fake::instance().tick - start, 10100u);
    EXPECT_EQ(fake::process().children.size(), 1u);
}

TEST_F(SingleInstance, ARequestTakenAtTheTimeOutIsNotStartedAgain) {
    world("session", "2");
    running_instance();
    Application late;
    late.take_on_sleep = 2000 / 5;  // during the last 5 ms sleep before the time-out
    late.install();
    EXPECT_EQ(launch(kCommandLine), 0u);
    EXPECT_EQ(late.deliveries.size(), 1u);
    EXPECT_TRUE(fake::process().children.empty());
    EXPECT_FALSE(fake::calls_of("move_file").empty());
}

TEST_F(SingleInstance, ARequestThatCanBeNeitherTakenBackNorFoundGoneEndsWithAMessage) {
    world();
    running_instance();
    Application scanner;
    scanner.hold_requests = true;
    scanner.install();
    EXPECT_EQ(launch(kCommandLine), 1u);
    const std::vector<std::string> offered = files_ending(kSessionFolder, ".request");
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(boxes(), std::vector<std::string>{"[Demo] " + std::string(kInstanceNotWithdrawn) +
                                                offered[0]});
    EXPECT_TRUE(fake::process().children.empty());
}

TEST_F(SingleInstance, AnInstanceOfAnotherUserGetsNothingAndTheLaunchStartsItsOwn) {
    world("global");
    fake::instance().foreign.insert(kGlobalName);
    Application other;
    other.folder = kGlobalFolder;
    other.install();
    launch(kCommandLine);
    EXPECT_TRUE(boxes().empty());
    ASSERT_EQ(fake::process().children.size(), 1u);
    EXPECT_EQ(fake::process().children[0].command_line.find("corvanel.instance"),
              std::string::npos);
    EXPECT_TRUE(fake::calls_of("write_whole_file").empty());
    EXPECT_TRUE(other.deliveries.empty());
}

TEST_F(SingleInstance, AFolderTooLongForItsRequestsIsRefusedWithAMessage) {
    // 259 units hold the folder and "\<pid>-<tick>.withdrawn" of 32.
    const std::string tail = "\\corvanel\\instances\\1\\Demo";
    const std::string fits = "C:\\" + std::string(259 - 32 - tail.size() - 3, 'x');
    for (const std::string& local : {fits, fits + "x"}) {
        fake::reset();
        reset_launch_state();
        world();
        fake::files().environment["LOCALAPPDATA"] = local;
        fake::files().add_folder(local);
        const uint32_t status = launch(kCommandLine);
        if (local == fits) {
            EXPECT_TRUE(boxes().empty());
            EXPECT_EQ(fake::process().children.size(), 1u);
            EXPECT_TRUE(has_property(fake::process().children[0], local + tail));
        } else {
            EXPECT_EQ(status, 1u);
            EXPECT_EQ(boxes(), std::vector<std::string>{
                                   "[Demo] " + std::string(kInstanceFolderTooLong) + local + tail});
            EXPECT_TRUE(fake::process().children.empty());
            EXPECT_TRUE(fake::calls_of("create_named_mutex").empty());
        }
    }
}

// An application restarted on request holds the identity in each run, and
// later launches are allowed the foreground of the one that runs now.
TEST_F(SingleInstance, EachRestartedRunHoldsTheIdentity) {
    world();
    fake::set_config(CFG_WAIT_FOR_CHILD, "true");
    fake::set_config(CFG_RESTART_EXIT_CODE, "75");
    fake::process().exit_statuses = {75, 0};
    EXPECT_EQ(launch(kCommandLine), 0u);
    const auto& children = fake::process().children;
    ASSERT_EQ(children.size(), 2u);
    ASSERT_EQ(fake::instance().duplicated.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(fake::instance().duplicated[i].process, children[i].process);
        EXPECT_TRUE(has_property(children[i], kSessionFolder)) << children[i].command_line;
    }
    EXPECT_EQ(fake::files().find(std::string(kSessionFolder) + "\\owner")->content,
              std::to_string(fake::instance().first_child_id + 1));
}

// The decision log's lines of the single instance.
std::vector<std::string> instance_log_lines() {
    std::vector<std::string> lines;
    const fake::Entry* log = fake::files().find("C:\\si.log");
    if (log == nullptr) return lines;
    std::string line;
    for (const char c : log->content) {
        if (c == '\n') {
            if (line.rfind("single instance:", 0) == 0) lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    return lines;
}

TEST_F(SingleInstance, TheDecisionLogSaysWhatTheSingleInstanceDecided) {
    const std::string offered_lead = "single instance: offered " + std::string(kSessionFolder) + "\\";
    struct LogCase {
        bool running;
        int take_on_sleep;
        std::vector<std::string> lines;  // "offered" stands for the offered line
    };
    const LogCase cases[] = {
        {false, 1, {"single instance: session Demo", "single instance: first"}},
        {true, 1,
         {"single instance: session Demo", "offered", "single instance: taken by 777"}},
        {true, 0,
         {"single instance: session Demo", "offered",
          "single instance: starting here, taken back"}},
    };
    for (const LogCase& c : cases) {
        fake::reset();
        reset_launch_state();
        world();
        if (c.running) running_instance();
        Application application;
        application.take_on_sleep = c.take_on_sleep;
        application.install();
        fake::files().environment["CORVANEL_LOG"] = "C:\\si.log";
        launch(kCommandLine);
        std::vector<std::string> lines = instance_log_lines();
        for (std::string& line : lines)
            if (line.rfind(offered_lead, 0) == 0 && ends_with(line, ".request")) line = "offered";
        EXPECT_EQ(lines, c.lines);
    }
}

// A hundred files of long paths, dropped on the program: the request holds
// them all, each exactly.
TEST_F(SingleInstance, AHundredLongPathsAreHandedOverWhole) {
    world();
    running_instance();
    Application application;
    application.install();
    std::string line = "\"C:\\Apps\\demo.exe\"";
    std::string expected = std::string("C:\\Work") + '\0';
    for (int i = 0; i < 100; ++i) {
        const std::string path = "C:\\Documents of mine\\" + std::string(200, 'a' + i % 26) +
                                 "\\file " + std::to_string(i) + ".txt";
        line += " \"" + path + "\"";
        expected += path + '\0';
    }
    EXPECT_EQ(launch(line), 0u);
    EXPECT_EQ(application.deliveries, std::vector<std::string>{expected});
}

// ---------------------------------------------------------------- faults

enum class Fault { once, from_then_on, cut };

struct LaunchRun {
    uint32_t status = 0;
    std::vector<std::string> boxes;
    size_t children = 0;
    size_t delivered = 0;  // taken by the application, or still offered to it
    std::string failed_call;
    bool property = false;
    bool identity_held = false;
};

LaunchRun run_second_launch(bool running, int take_on_sleep, Fault fault, uint64_t n) {
    fake::reset();
    reset_launch_state();
    world();
    if (running) running_instance();
    Application application;
    application.take_on_sleep = take_on_sleep;
    application.install();
    if (n != 0) {
        if (fault == Fault::once) fake::fail_call(n);
        if (fault == Fault::from_then_on) fake::fail_call(n, true);
        if (fault == Fault::cut) fake::cut_call(n);
    }
    LaunchRun run;
    run.status = launch(kCommandLine);
    // Every box tried: one that failed to show was still the launch's report.
    run.boxes = fake::calls_of("message_box");
    run.children = fake::process().children.size();
    run.delivered = application.deliveries.size() + files_ending(kSessionFolder, ".request").size();
    if (n >= 1 && n <= fake::calls().size()) run.failed_call = fake::calls()[n - 1];
    // A launcher that could not read its command line saw no arguments, and
    // hands over none.
    const bool no_line = run.failed_call.rfind("get_command_line", 0) == 0;
    for (const std::string& delivery : application.deliveries)
        EXPECT_EQ(delivery, no_line ? std::string("C:\\Work\0", 8) : kRequest)
            << "a delivery changed on the way: " << run.failed_call;
    if (run.children == 1) run.property = has_property(fake::process().children[0], kSessionFolder);
    run.identity_held = fake::instance().mutexes.count(kSessionName) > 0;
    return run;
}

// What may come of a launch: handed over (status 0, one delivery, nothing
// started), started here (one child, nothing delivered), or a message and
// status 1 (nothing started; a request that could not be taken back may
// still be offered, and the message says so). Never both, never neither
// without a message.
std::string broken_rule(const LaunchRun& run) {
    if (run.boxes.size() > 1) return "more than one message";
    if (run.children > 1) return "more than one child";
    if (!run.boxes.empty()) {
        if (run.status != 1) return "a message and status " + std::to_string(run.status);
        if (run.children != 0 && run.delivered != 0) return "started and delivered";
        return "";
    }
    if (run.children == 1 && run.delivered == 0) {
        // The folder is named only to the application that holds the name.
        if (run.property && !run.identity_held) return "a folder named without the identity";
        return "";
    }
    if (run.children == 0 && run.delivered == 1 && run.status == 0) return "";
    return "children " + std::to_string(run.children) + ", delivered " +
           std::to_string(run.delivered) + ", status " + std::to_string(run.status);
}

// Swept with the application taking the request at once, and at the last
// moment before the time-out (then the launch's own taking back loses).
TEST_F(SingleInstance, EveryFailedCallLeavesTheLaunchNeitherLostNorDeliveredTwice) {
    struct SweptWorld {
        const char* name;
        bool running;
        int take_on_sleep;
    };
    const SweptWorld worlds[] = {{"the first launch", false, 1},
                                 {"a running instance taking at once", true, 1},
                                 {"a running instance taking at the time-out", true, 2000 / 5}};
    for (const SweptWorld& w : worlds) {
        SCOPED_TRACE(w.name);
        const LaunchRun clean = run_second_launch(w.running, w.take_on_sleep, Fault::once, 0);
        ASSERT_EQ(broken_rule(clean), "");
        ASSERT_EQ(clean.delivered, w.running ? 1u : 0u);
        const uint64_t calls = fake::call_count();
        int handed_over = 0, started = 0, refused = 0;
        for (const Fault fault : {Fault::once, Fault::from_then_on, Fault::cut}) {
            for (uint64_t n = 1; n <= calls; ++n) {
                const LaunchRun run = run_second_launch(w.running, w.take_on_sleep, fault, n);
                if (fault == Fault::cut && !fake::cut_taken()) continue;
                EXPECT_EQ(broken_rule(run), "")
                    << "call " << n << " (" << run.failed_call << ") fault "
                    << static_cast<int>(fault);
                (run.children ? started : run.delivered ? handed_over : refused)++;
            }
        }
        // The sweep reached each kind of outcome that the path can have.
        EXPECT_GT(started, 0);
        if (w.running) {
            EXPECT_GT(handed_over, 0);
        }
    }
}

}  // namespace
