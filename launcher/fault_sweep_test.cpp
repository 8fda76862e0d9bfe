// Fault injection over whole launches. For each configuration the launch
// runs once to count its platform calls; then it runs again once per call,
// with that call failing (once, or from then on), or giving a short result
// where the operation has one. Every run must end in a defined outcome:
// exactly one known message and status 1, or a started child and a status
// of the wait, or one of the silent fall-backs (the private copy's, the
// splash window's, and the timer failure that ends with status 1 and no
// message). Never a crash, a second message, a stalled wait loop, or
// status 0 after a reported failure. The console flavour is swept too: its
// failures are lines on standard error, it never makes a window, and it
// always waits for its child.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/config_ids.h"
#include "core/messages.h"
#include "launcher/flavours.h"
#include "launcher/image/host.h"
#include "launcher/launch_fixture.h"
#include "platform/fake/fake_registry.h"
#include "platform/fake/fake_ui.h"

namespace {

const char kLauncher[] = "C:\\Apps\\demo.exe";
const char kCommandLine[] = "\"C:\\Apps\\demo.exe\"  report.txt --fast";
constexpr uint32_t kJavawSize = 50000;
constexpr uint32_t kChildStatus = 7;
constexpr uint32_t kStillActive = 259;

const char* const kWaitMessage = kCannotWaitMessage;
// Every message the launcher can show, each as the start of its text, with
// the flavours that can show it.
enum Shown { Both, Gui, Console, Part };
struct KnownMessage {
    const char* text;
    Shown shown;
};
const KnownMessage kKnownMessages[] = {
#define LAUNCHER_MESSAGE(name, shown, text) {name, shown},
#include "core/messages.def"
#undef LAUNCHER_MESSAGE
};
// The parts of the child's command line after the quoted runtime.
const char kRuntimeOptions[] = "-Xmx256m";
const char kJarOption[] = "-jar \"C:\\Apps\\demo.exe\"";
const char kAppArguments[] = "-config default.cfg";
const char kTail[] = "report.txt --fast";
// The decision log every launch of the sweep writes.
const char kLogFile[] = "C:\\sweep.log";
const char* const kTimeoutMessage = kSplashTimedOutMessage;

struct Config {
    const char* name;
    std::function<void()> world;
    // The statuses a launch that started its child may end with.
    std::set<uint32_t> started_statuses;
    // Where the child may start from (full paths).
    std::vector<std::string> executables;
    // The message of the launch without faults, if it shows one.
    std::string clean_message = "";
    const Flavour* flavour = &kGuiFlavour;
};

bool is_console(const Config& config) { return config.flavour == &kConsoleFlavour; }

void common_entries() {
    fake::set_config(CFG_MESSAGE_TITLE, "Demo");
    fake::set_config(CFG_CHANGE_DIR, "true");
    fake::set_config(CFG_RUNTIME_OPTIONS, kRuntimeOptions);
    fake::set_config(CFG_APP_ARGUMENTS, kAppArguments);
}

void bundled_world() {
    common_entries();
    fake::set_config(CFG_RUNTIME_DIR, "jre");
    fake::set_config(CFG_MIN_VERSION, "1.4.2");
    bundle_runtime("C:\\Apps\\jre", kJavawSize);
}

const char kJreKey[] = "SOFTWARE\\JavaSoft\\Java Runtime Environment";
const char kJdkKey[] = "SOFTWARE\\JavaSoft\\Java Development Kit";

// No bundled runtime; two runtime environments and a kit in the registry,
// the kit the greatest name inside the window.
void registry_world() {
    common_entries();
    fake::set_config(CFG_RUNTIME_DIR, "jre\\win32\\jre");
    fake::set_config(CFG_MIN_VERSION, "1.4.2");
    fake::set_config(CFG_MAX_VERSION, "1.9");
    auto& registry = fake::registry();
    registry.set_string(std::string(kJreKey) + "\\1.4", "JavaHome", "C:\\Java\\jre14");
    registry.set_string(std::string(kJreKey) + "\\1.6.0_10", "JavaHome", "C:\\Java\\jre16");
    registry.set_string(std::string(kJdkKey) + "\\1.8.0", "JavaHome", "C:\\Java\\jdk18");
    fake::files().add_file("C:\\Java\\jre16\\bin\\javaw.exe", kJavawSize);
    fake::files().add_file("C:\\Java\\jdk18\\jre\\bin\\javaw.exe", kJavawSize);
}

// The listed search: JAVA_HOME too old, then the registry's three layouts in
// both views and both roots, then PATH; a 64-bit vendor kit is the best.
void listed_search_world() {
    common_entries();
    fake::set_config(CFG_RUNTIME_DIR, "jre\\win32\\jre");
    fake::set_config(CFG_RUNTIME_SEARCH, "java_home,registry,path");
    fake::set_config(CFG_MIN_VERSION, "11");
    fake::set_config(CFG_MAX_VERSION, "21");
    install_runtime("C:\\Java\\old", 64, "1.8.0_392", false, kJavawSize);
    install_runtime("C:\\Java\\temurin21", 64, "21.0.1", false, kJavawSize);
    install_runtime("C:\\Java\\jre17", 32, "17.0.9", false, kJavawSize);
    install_runtime("C:\\Java\\zulu17", 64, "17.0.8", false, kJavawSize);
    install_runtime("C:\\Java\\path11", 64, "11.0.2", false, kJavawSize);
    fake::files().environment["JAVA_HOME"] = "C:\\Java\\old";
    fake::files().environment["PATH"] = "C:\\Windows;C:\\Java\\path11\\bin";
    auto& registry = fake::registry();
    registry.set_string(
        std::string(fake::kMachine64) + "SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.1.12\\hotspot\\MSI",
        "Path", "C:\\Java\\temurin21\\");
    registry.set_string("SOFTWARE\\JavaSoft\\JRE\\17.0.9", "JavaHome", "C:\\Java\\jre17");
    registry.set_string(std::string(fake::kCurrentUser) + "SOFTWARE\\Azul Systems\\Zulu\\zulu-17",
                        "InstallationPath", "C:\\Java\\zulu17");
}

// The runtime's libraries, which the copy needs beside it.
const char* const kLibraries[] = {"jli.dll", "java.dll"};

void runtime_libraries() {
    uint32_t modified = 100;
    for (const char* library : kLibraries) {
        fake::files().add_file(std::string("C:\\Apps\\jre\\bin\\") + library, 300).modified =
            ++modified;
    }
}

// The private copy on its first launch: the copy folder is made.
void first_copy_world() {
    bundled_world();
    runtime_libraries();
    fake::set_config(CFG_PRIVATE_RUNTIME_COPY, "true");
}

// The private copy with a copy folder left by earlier launches: two old
// copies to clean up, one of them still running.
void private_copy_world() {
    bundled_world();
    runtime_libraries();
    fake::set_config(CFG_PRIVATE_RUNTIME_COPY, "true");
    // jli.dll's link is there, java.dll is a copy of an older runtime's.
    fake::files().add_link("C:\\Apps\\jre\\corvanel-tmp\\jli.dll", "C:\\Apps\\jre\\bin\\jli.dll");
    fake::files().add_file("C:\\Apps\\jre\\corvanel-tmp\\java.dll", 250).modified = 50;
    fake::files().add_file("C:\\Apps\\jre\\corvanel-tmp\\other.exe", 1234);
    fake::files().add_file("C:\\Apps\\jre\\corvanel-tmp\\busy.EXE", 4321).in_use = true;
    fake::files().add_file("C:\\Apps\\jre\\corvanel-tmp\\notes.txt", 10);
}

// The launcher's own copy is still running from an earlier launch, with
// the libraries it loaded: all are links to bin's files, started again.
void running_copy_world() {
    bundled_world();
    runtime_libraries();
    fake::set_config(CFG_PRIVATE_RUNTIME_COPY, "true");
    fake::files()
        .add_link("C:\\Apps\\jre\\corvanel-tmp\\demo.exe", "C:\\Apps\\jre\\bin\\javaw.exe")
        .in_use = true;
    for (const char* library : kLibraries) {
        fake::files()
            .add_link(std::string("C:\\Apps\\jre\\corvanel-tmp\\") + library,
                      std::string("C:\\Apps\\jre\\bin\\") + library)
            .in_use = true;
    }
}

// Boxes let six ticks through while they are open (more than the splash
// time-out), as a real box's modal loop dispatches the timer.
void modal_boxes() {
    fake::message_boxes().while_open = [](const fake::MessageBoxCall&) {
        fake::run_modal_loop(6);
        return 1;
    };
}

void splash_entries(bool wait, const char* timeout = "3") {
    fake::set_config(CFG_SPLASH, "true");
    fake::set_config(CFG_SPLASH_TIMEOUT, timeout);
    fake::set_config(CFG_SPLASH_TIMEOUT_ERROR, "true");
    fake::set_config(CFG_SPLASH_WINDOW_TEXT, "Demo App");
    if (wait) fake::set_config(CFG_WAIT_FOR_CHILD, "true");
    void* image = reinterpret_cast<void*>(0x5000);
    fake::resources().images[SPLASH_BITMAP] = image;
    fake::ui().image_sizes[image] = {401, 301};
    modal_boxes();
}

void end_first_child(uint32_t status) {
    if (fake::process().children.empty()) return;
    fake::Child& child = fake::process().children.front();
    child.ended = true;
    child.exit_status = status;
}

// The splash and the wait: the application's window shows on tick 2 and
// the child ends with 7 on tick 5.
void splash_wait_world() {
    bundled_world();
    splash_entries(true);
    fake::ui().at_tick(2, [] { fake::ui().add_window("Demo App - main"); });
    fake::ui().at_tick(5, [] { end_first_child(kChildStatus); });
}

// The splash alone: the application's window shows on tick 3, the
// launcher then ends while the child runs.
void splash_world() {
    bundled_world();
    splash_entries(false);
    fake::ui().at_tick(3, [] { fake::ui().add_window("Demo App - main"); });
}

// The splash times out: no window ever matches, and the time-out message
// shows on tick 3 while the child runs.
void splash_timeout_world() {
    bundled_world();
    splash_entries(false, "2");
    fake::ui().add_window("Some other program");
}

// The wait alone, on a windowless timer: the child ends with 7 on tick 3.
void wait_world() {
    bundled_world();
    fake::set_config(CFG_WAIT_FOR_CHILD, "true");
    modal_boxes();
    fake::ui().at_tick(3, [] { end_first_child(kChildStatus); });
}

// The console launcher with the bundled runtime's java.exe. The wait and
// splash entries are there and change nothing: it never shows a splash and
// always waits, here for a child that ends with 7.
void console_world() {
    bundled_world();
    fake::files().add_file("C:\\Apps\\jre\\bin\\java.exe", kJavawSize);
    fake::process().exit_status_at_wait = kChildStatus;
    splash_entries(false);
}

// The console launcher finds java.exe through the registry and starts a
// private copy of it.
void console_registry_copy_world() {
    registry_world();
    fake::set_config(CFG_PRIVATE_RUNTIME_COPY, "true");
    fake::files().add_file("C:\\Java\\jre16\\bin\\java.exe", kJavawSize);
    fake::files().add_file("C:\\Java\\jdk18\\jre\\bin\\java.exe", kJavawSize);
    fake::process().exit_status_at_wait = kChildStatus;
}

const std::string kBundledJavaw = "C:\\Apps\\jre\\bin\\javaw.exe";
const std::string kCopy = "C:\\Apps\\jre\\corvanel-tmp\\demo.exe";

std::vector<Config> configs() {
    return {
        {"bundled runtime", bundled_world, {0}, {kBundledJavaw}},
        {"registry search",
         registry_world,
         {0},
         // The kit, or the lesser runtime when the kit's key cannot be read.
         {"C:\\Java\\jdk18\\jre\\bin\\javaw.exe", "C:\\Java\\jre16\\bin\\javaw.exe"}},
        {"listed search",
         listed_search_world,
         {0},
         // The best, or a lesser one when a step of the best failed; JAVA_HOME's
         // Java 8 when the lower bound cannot be read (a missing bound is none).
         {"C:\\Java\\temurin21\\bin\\javaw.exe", "C:\\Java\\jre17\\bin\\javaw.exe",
          "C:\\Java\\old\\bin\\javaw.exe", "C:\\Java\\zulu17\\bin\\javaw.exe",
          "C:\\Java\\path11\\bin\\javaw.exe"}},
        {"private copy, first launch", first_copy_world, {0}, {kCopy, kBundledJavaw}},
        {"private copy", private_copy_world, {0}, {kCopy, kBundledJavaw}},
        {"private copy still running", running_copy_world, {0}, {kCopy, kBundledJavaw}},
        {"splash with wait", splash_wait_world, {0, kChildStatus, kStillActive}, {kBundledJavaw}},
        {"splash without wait", splash_world, {0, kStillActive}, {kBundledJavaw}},
        {"splash time-out",
         splash_timeout_world,
         {0, kStillActive},
         {kBundledJavaw},
         kTimeoutMessage},
        {"wait without splash", wait_world, {0, kChildStatus, kStillActive}, {kBundledJavaw}},
        {"console",
         console_world,
         {kChildStatus},
         {"C:\\Apps\\jre\\bin\\java.exe"},
         "",
         &kConsoleFlavour},
        {"console, registry and copy",
         console_registry_copy_world,
         {kChildStatus},
         {"C:\\Java\\jdk18\\jre\\corvanel-tmp\\demo.exe", "C:\\Java\\jdk18\\jre\\bin\\java.exe",
          "C:\\Java\\jre16\\corvanel-tmp\\demo.exe", "C:\\Java\\jre16\\bin\\java.exe"},
         "",
         &kConsoleFlavour},
    };
}

enum class Fault { none, once, from_then_on, cut };

const char* fault_name(Fault fault) {
    switch (fault) {
        case Fault::none:
            return "none";
        case Fault::once:
            return "fails once";
        case Fault::from_then_on:
            return "fails from then on";
        case Fault::cut:
            return "gives a short result";
    }
    return "?";
}

struct Outcome {
    uint32_t status = 0xDEAD;
    std::string stalled;             // why the wait loop would have hung
    std::vector<std::string> texts;  // every message box asked for, shown or not
    std::string failed_call;         // the record of the call made to fail
    uint64_t failed_at = 0;          // its number, 0 for none
    bool cut_taken = false;
};

// Every failure report asked for, shown or not, as "message_box [caption]
// text 0x0": the message boxes, and the console's lines in the same form.
std::vector<std::string> reports() {
    std::vector<std::string> out = fake::calls_of("message_box");
    for (const std::string& record : fake::calls_of("write_standard_error")) {
        const std::string line = record.substr(sizeof "write_standard_error");
        const size_t colon = line.find(": ");
        if (colon == std::string::npos) {
            out.push_back("message_box [] " + line + " (no caption) 0x0");
            continue;
        }
        std::string text = line.substr(colon + 2);
        const bool ended = text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
        text = ended ? text.substr(0, text.size() - 2) : text + " (no line end)";
        out.push_back("message_box [" + line.substr(0, colon) + "] " + text + " 0x0");
    }
    return out;
}

Outcome run_launch(const Config& config, Fault fault, uint64_t n) {
    fake::reset();
    reset_launch_state();
    use_flavour(*config.flavour);
    config.world();
    // Far more ticks than any configuration needs: a loop still running
    // then would run for ever.
    fake::ui().tick_limit = 60;
    if (fault == Fault::once) fake::fail_call(n);
    if (fault == Fault::from_then_on) fake::fail_call(n, true);
    if (fault == Fault::cut) fake::cut_call(n);

    Outcome run;
    fake::process().command_line = kCommandLine;
    fake::files().environment["CORVANEL_LOG"] = kLogFile;
    try {
        process_start();
    } catch (const fake::ProcessExit& exit) {
        run.status = exit.status;
    } catch (const fake::LoopStalled& stall) {
        run.stalled = stall.what();
    }
    run.texts = reports();
    if (n >= 1 && n <= fake::calls().size()) {
        run.failed_call = fake::calls()[n - 1];
        run.failed_at = n;
    }
    run.cut_taken = fake::cut_taken();
    return run;
}

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The text of a "message_box [caption] text 0x0" record.
std::string box_text(const std::string& record) {
    const size_t open = record.find("] ");
    const size_t style = record.rfind(' ');
    if (open == std::string::npos || style == std::string::npos || style < open) return record;
    return record.substr(open + 2, style - open - 2);
}

// The caption of a "message_box [caption] text 0x0" record.
std::string box_caption(const std::string& record) {
    const size_t open = record.find('[');
    const size_t close = record.find("] ");
    if (open == std::string::npos || close == std::string::npos) return record;
    return record.substr(open + 1, close - open - 1);
}

// The console's line holds a message's line breaks as blanks.
std::string on_one_line(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

bool is_known_message(const Config& config, const std::string& text) {
    const Shown own = is_console(config) ? Console : Gui;
    for (const KnownMessage& known : kKnownMessages) {
        if ((known.shown == Both || known.shown == own) &&
            starts_with(on_one_line(text), on_one_line(known.text)))
            return true;
    }
    return false;
}

// The operation of a call record ("copy_file" of "copy_file a -> b 0").
std::string op_of(const std::string& record) { return record.substr(0, record.find(' ')); }

// Operations whose failure the launch gets past: the splash window's own,
// the wait loop's polling, and every step of the private copy.
bool failure_is_silent(const std::string& record) {
    static const std::set<std::string> kSplashOps = {"create_window",
                                                     "send_message",
                                                     "get_window_rect",
                                                     "get_system_metrics",
                                                     "set_window_pos",
                                                     "show_window",
                                                     "update_window",
                                                     "enum_windows",
                                                     "get_window_text",
                                                     "process_has_ended",
                                                     "translate_message",
                                                     "kill_timer",
                                                     "close_handle",
                                                     "free_library",
                                                     "set_current_directory",
                                                     "get_current_directory",
                                                     "set_environment_variable",
                                                     "find_close",
                                                     "get_startup_info",
                                                     "restrict_library_search",
                                                     "get_command_line",
                                                     "post_quit_message",
                                                     "get_exit_code_process",
                                                     "dispatch_message",
                                                     "get_message",
                                                     "find_next_file",
                                                     "shell_execute",
                                                     "add_console_ctrl_handler",
                                                     "open_append_file",
                                                     "write_file",
                                                     "get_current_process_id"};
    if (kSplashOps.count(op_of(record)) != 0) return true;
    static const std::set<std::string> kCopyOps = {
        "file_status_query", "find_first_file", "create_directory", "delete_file",
        "copy_file",         "open_file_guard", "same_contents",   "get_file_status",
        "create_hard_link",  "file_identity"};
    // The listings that prove the libraries beside the copy are the copy's
    // alone.
    if (op_of(record) == "read_folder_identities" || op_of(record) == "listed_identity" ||
        op_of(record) == "next_listed_entry") {
        return true;
    }
    // The copy's own calls, and the listing of the runtime's libraries.
    return kCopyOps.count(op_of(record)) != 0 &&
           (record.find("corvanel-tmp") != std::string::npos ||
            record.find("\\bin\\*.dll") != std::string::npos);
}

// The configuration entry being read at the failed call (0: none): the id of
// the last find_resource before it, when the failed call is one of the
// resource reads.
uint32_t entry_read_at(const Outcome& run) {
    static const std::set<std::string> kReads = {"find_resource", "load_resource",
                                                 "sizeof_resource", "lock_resource"};
    if (run.failed_at == 0 || kReads.count(op_of(run.failed_call)) == 0) return 0;
    for (uint64_t i = run.failed_at; i >= 1; --i) {
        const std::string& record = fake::calls()[i - 1];
        if (op_of(record) != "find_resource") continue;
        // "find_resource lib1 10 201 0x400": the id is the fourth word.
        std::istringstream words(record);
        std::string op, module, type;
        uint32_t id = 0;
        words >> op >> module >> type >> id;
        return id;
    }
    return 0;
}

// The child gets every option and argument: the runtime's, the
// application's and the command tail; only the one whose own read failed
// is missing (a configuration entry that cannot be read is one that is not
// there, and a command line that cannot be read has no tail).
std::string expected_command_line(const fake::Child& child, const Outcome& run) {
    const uint32_t entry = entry_read_at(run);
    std::string line = "\"" + child.application + "\" ";
    if (entry != CFG_RUNTIME_OPTIONS) line += std::string(kRuntimeOptions) + " ";
    line += kJarOption;
    if (entry != CFG_APP_ARGUMENTS) line += std::string(" ") + kAppArguments;
    if (op_of(run.failed_call) != "get_command_line") line += std::string(" ") + kTail;
    return line;
}

// Checks one run against the outcomes the failure tables allow; gives the
// first broken rule, or an empty text.
// Whether the child ran: a child started suspended on a private copy that
// was not proven never does.
bool ran(const fake::Child& child) { return !child.suspended || child.resumed; }

std::string broken_rule(const Config& config, Fault fault, const Outcome& run) {
    if (!run.stalled.empty()) return "the wait loop would hang: " + run.stalled;
    if (run.texts.size() > 1) return "more than one message: " + run.texts[1];
    const std::string text = run.texts.empty() ? "" : box_text(run.texts[0]);
    if (!text.empty() && !is_known_message(config, text)) return "an unknown message: " + text;
    if (is_console(config)) {
        // No window of any kind, and each line one line.
        for (const char* op : {"message_box", "create_window", "set_timer", "shell_execute"})
            if (!fake::calls_of(op).empty())
                return std::string("the console launcher called ") + op;
        if (!run.texts.empty() && run.texts[0].find('\n') != std::string::npos)
            return "a line on standard error holds a line break: " + run.texts[0];
    }
    if (!text.empty()) {
        // The two messages before the title is read carry the default
        // caption; every other one the configured title, or the default
        // when the title could not be read.
        const std::string caption = box_caption(run.texts[0]);
        const bool early =
            starts_with(text, kNoLauncherPathMessage) || starts_with(text, kCannotFindFileMessage);
        if (early ? caption != "corvanel" : caption != "Demo" && caption != "corvanel") {
            return "the caption " + caption + " on: " + text;
        }
    }

    // A child started suspended on a private copy that is not proven never
    // runs: it is ended (asked to, where the ending itself fails), and the
    // application starts again.
    std::vector<fake::Child> children;
    for (const fake::Child& child : fake::process().children) {
        if (ran(child)) {
            children.push_back(child);
            continue;
        }
        const std::string ending =
            "terminate_process " + fake::hex(reinterpret_cast<uintptr_t>(child.process));
        const auto& ends = fake::calls_of("terminate_process");
        if (std::find(ends.begin(), ends.end(), ending) == ends.end()) {
            return "a child that never ran was not ended: " + child.image_path;
        }
    }
    if (children.size() > 1) return "more than one child";
    // Every key opened is closed (a failed close cannot do more).
    if (fake::calls_of("reg_close_key").size() != fake::registry().opened_count) {
        return "a registry key was opened and never closed";
    }
    if (!fake::files().open_finds.empty()) return "a directory listing was left open";

    if (children.size() == 1) {
        const fake::Child& child = children.front();
        if (config.started_statuses.count(run.status) == 0 && text != kWaitMessage) {
            return "the child started and the launcher ended with " + std::to_string(run.status);
        }
        // The console launcher reports a wait it could not make, with status 1.
        const bool wait_failed =
            is_console(config) && text == kWaitMessage && run.status == 1 &&
            (op_of(run.failed_call) == "wait_for_process" ||
             op_of(run.failed_call) == "get_exit_code_process" || fault == Fault::from_then_on);
        if (!text.empty() && text != kTimeoutMessage && !wait_failed)
            return "the child started after: " + text;
        if (wait_failed) return "";
        bool known = false;
        for (const std::string& exe : config.executables) known = known || child.image_path == exe;
        if (!known) return "the child started from " + child.image_path;
        if (child.command_line != expected_command_line(child, run)) {
            return "the child started with the command line " + child.command_line;
        }
        const fake::Entry* image = fake::files().find(child.image_path);
        if (image == nullptr || image->size != kJavawSize) {
            return "the child started from a copy of the wrong size: " + child.image_path;
        }
        // A copy starts only with every library of the runtime beside it.
        for (const char* library : kLibraries) {
            const fake::Entry* source =
                fake::files().find(std::string("C:\\Apps\\jre\\bin\\") + library);
            const fake::Entry* copy =
                fake::files().find(std::string("C:\\Apps\\jre\\corvanel-tmp\\") + library);
            if (child.image_path == kCopy && source != nullptr &&
                (copy == nullptr || copy->size != source->size ||
                 copy->modified != source->modified)) {
                return std::string("the copy started without a copy of ") + library;
            }
        }
        return "";
    }

    if (run.status != 1) return "nothing started and the status is " + std::to_string(run.status);
    // The log holds the failure with an error code, unless the log itself
    // was what failed (a log that cannot be opened or written is none).
    const bool log_failed = op_of(run.failed_call) == "open_append_file" ||
                            op_of(run.failed_call) == "write_file" ||
                            run.failed_call.find("CORVANEL_LOG") != std::string::npos ||
                            fault == Fault::from_then_on;
    if (!text.empty() && !log_failed) {
        const fake::Entry* log = fake::files().find(kLogFile);
        const std::string line = "failure: " + on_one_line(text) + " (last system error ";
        const size_t at = log == nullptr ? std::string::npos : log->content.find(line);
        if (at == std::string::npos) return "the log holds no line of: " + text;
        const size_t code = at + line.size();
        if (code >= log->content.size() || !std::isdigit(static_cast<unsigned char>(log->content[code])) ||
            log->content.find(")\r\n", code) == std::string::npos)
            return "the log's line of " + text + " has no error code";
    }
    if (run.texts.empty()) {
        // Only the timer's failure ends the launch without a message.
        const bool timer_failed =
            op_of(run.failed_call) == "set_timer" ||
            (fault == Fault::from_then_on && !fake::calls_of("set_timer").empty());
        if (!timer_failed) return "status 1 without a message";
    }
    if (fault == Fault::once && failure_is_silent(run.failed_call)) {
        return "a failure that should pass silently stopped the launch";
    }
    return "";
}

struct Coverage {
    uint64_t calls = 0;
    uint64_t once = 0;
    uint64_t from_then_on = 0;
    uint64_t cuts = 0;
};

class FaultSweep : public LaunchFixture {
   protected:
    void TearDown() override {
        use_flavour(kGuiFlavour);
        LaunchFixture::TearDown();
    }
};

TEST_F(FaultSweep, EveryFailedCallEndsInADefinedOutcome) {
    for (const Config& config : configs()) {
        SCOPED_TRACE(config.name);
        const Outcome clean = run_launch(config, Fault::none, 0);
        ASSERT_EQ(broken_rule(config, Fault::none, clean), "");
        ASSERT_EQ(clean.texts.empty() ? "" : box_text(clean.texts[0]), config.clean_message);
        ASSERT_EQ(fake::process().children.size(), 1u);

        Coverage coverage;
        coverage.calls = fake::call_count();
        for (Fault fault : {Fault::once, Fault::from_then_on, Fault::cut}) {
            for (uint64_t n = 1; n <= coverage.calls; ++n) {
                const Outcome run = run_launch(config, fault, n);
                if (fault == Fault::cut && !run.cut_taken) continue;  // no short form
                (fault == Fault::once  ? coverage.once
                 : fault == Fault::cut ? coverage.cuts
                                       : coverage.from_then_on)++;
                const std::string broken = broken_rule(config, fault, run);
                EXPECT_EQ(broken, "")
                    << "call " << n << " (" << run.failed_call << ") " << fault_name(fault);
            }
        }
        std::printf(
            "[ sweep    ] %-28s %3llu calls: %llu failed once, %llu failed from then on, "
            "%llu cut short\n",
            config.name, static_cast<unsigned long long>(coverage.calls),
            static_cast<unsigned long long>(coverage.once),
            static_cast<unsigned long long>(coverage.from_then_on),
            static_cast<unsigned long long>(coverage.cuts));
    }
}

// The outcomes the failure tables name for particular calls, each checked
// at the one call of a configuration where it happens.
TEST_F(FaultSweep, NamedFailuresGiveTheirOwnOutcome) {
    struct Case {
        const char* config;
        const char* call;  // the start of the call's record
        Fault fault;
        const char* message;  // empty: none
        bool child_started;
    };
    const Case cases[] = {
        {"bundled runtime", "get_module_file_name", Fault::once,
         "Cannot determinate exe file name.", false},
        {"bundled runtime", "get_module_file_name", Fault::cut, "Cannot determinate exe file name.",
         false},
        {"bundled runtime", "load_library", Fault::once, "Cannot find file: C:\\Apps\\demo.exe",
         false},
        {"bundled runtime", "create_process", Fault::once,
         "Error occured while starting the application...\nPermission denied", false},
        {"registry search", "reg_query_value", Fault::once, "Cannot find Java 1.4.2 - 1.9", false},
        {"registry search", "reg_query_value", Fault::cut, "Cannot find Java 1.4.2 - 1.9", false},
        {"registry search", "file_status_query C:\\Java", Fault::once,
         "Java found, but javaw.exe seems to be missing.", false},
        {"listed search", "read_file_head C:\\Java\\temurin21\\bin", Fault::once, "", true},
        {"listed search", "read_file_head C:\\Java\\temurin21\\bin", Fault::cut, "", true},
        {"listed search", "get_environment_variable JAVA_HOME", Fault::cut, "", true},
        {"listed search", "reg_open_key HKLM64\\SOFTWARE 0x109", Fault::from_then_on,
         "Cannot find Java 11 - 21", false},
        {"private copy", "create_hard_link", Fault::once, "", true},
        {"private copy, first launch", "create_directory", Fault::once, "", true},
        {"private copy", "next_listed_entry 1", Fault::once, "", true},
        {"private copy", "delete_file", Fault::once, "", true},
        {"private copy", "next_listed_entry", Fault::once, "", true},
        {"private copy", "create_hard_link C:\\Apps\\jre\\corvanel-tmp\\java.dll", Fault::once, "",
         true},
        {"private copy, first launch", "next_listed_entry 0", Fault::once, "", true},
        {"private copy still running", "read_folder_identities", Fault::once, "", true},
        {"private copy", "read_folder_identities", Fault::once, "", true},
        {"private copy", "listed_identity", Fault::once, "", true},
        {"bundled runtime", "restrict_library_search", Fault::once, "", true},
        {"splash with wait", "set_timer", Fault::once, "", false},
        {"splash with wait", "load_image", Fault::once, "Cannot load splash screen.", false},
        {"splash with wait", "create_window", Fault::once, "", true},
        {"wait without splash", "set_timer", Fault::once, "", false},
        {"console", "add_console_ctrl_handler", Fault::once, "", true},
        {"console", "wait_for_process", Fault::once, kWaitMessage, true},
        {"console", "get_exit_code_process", Fault::once, kWaitMessage, true},
        {"console", "create_process", Fault::once,
         "Error occured while starting the application... Permission denied", false},
        {"console, registry and copy", "reg_query_value", Fault::once,
         "Cannot find Java 1.4.2 - 1.9; download it from https://www.java.com/download/", false},
        {"console, registry and copy", "file_status_query C:\\Java", Fault::once,
         "Java found, but java.exe seems to be missing.", false},
    };
    const std::vector<Config> all = configs();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.config) + ": " + c.call + " " + fault_name(c.fault));
        const Config* config = nullptr;
        for (const Config& candidate : all) {
            if (std::string(candidate.name) == c.config) config = &candidate;
        }
        ASSERT_NE(config, nullptr);
        run_launch(*config, Fault::none, 0);
        uint64_t n = 0;
        for (uint64_t i = 0; i < fake::calls().size() && n == 0; ++i) {
            if (starts_with(fake::calls()[i], c.call)) n = i + 1;
        }
        ASSERT_NE(n, 0u) << "the clean launch makes no such call";
        const Outcome run = run_launch(*config, c.fault, n);
        EXPECT_EQ(run.cut_taken, c.fault == Fault::cut);
        EXPECT_EQ(broken_rule(*config, c.fault, run), "");
        if (c.message[0] == '\0') {
            EXPECT_THAT(run.texts, ::testing::IsEmpty());
        } else {
            ASSERT_EQ(run.texts.size(), 1u);
            EXPECT_EQ(box_text(run.texts[0]), c.message);
        }
        // A child that never ran is not counted.
        const auto& children = fake::process().children;
        EXPECT_EQ(std::count_if(children.begin(), children.end(), ran), c.child_started ? 1 : 0);
        if (!c.child_started) {
            EXPECT_EQ(run.status, 1u);
        }
    }
}

}  // namespace
