/*
 * Drives Windows programs under Wine for the tests. A run is written to a job file for a driver
 * program inside the prefix, whose JSON report is parsed back into a Report; records left by the
 * started programs are polled from files. Strings are code page 1252 bytes on the Windows side and
 * UTF-8 on the host side. Registry contents are composed as .reg text and imported with reg.exe.
 * The fixture gives a test an empty folder, points programs at its record files, and clears the
 * registry keys afterwards if the test wrote them.
 */
#include "tests/rig/rig.h"

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <stdexcept>
#include <thread>

#include "tests/rig/code_page.h"
#include "tests/rig/wine_session.h"

namespace rig {
namespace {

using nlohmann::json;

// Turns a session that failed to come up into an exception carrying its reason. drive_c goes
// through here, so the path helpers throw too instead of building paths in a prefix that is not
// ready.
const WineSession& ready_session() {
    const WineSession& wine = session();
    if (!wine.ready) throw std::runtime_error("the Wine rig is not up: " + wine.failure);
    return wine;
}

// A folder of its own for each driver run and registry import.
fs::path next_scratch(const std::string& kind) {
    // The counter restarts with the process while the folders stay on disk, so "run-1" may still
    // hold files of an earlier test program.
    static int counter = 0;
    fs::path folder = drive_c() / "rig" / "runs" / (kind + "-" + std::to_string(++counter));
    fs::create_directories(folder);
    return folder;
}

// One job entry, with the value's length in bytes ahead of it: field("wide", "1") gives "wide
// 1\n1\n". The length lets a value hold line ends itself.
std::string field(const std::string& name, const std::string& value) {
    return name + " " + std::to_string(value.size()) + "\n" + value + "\n";
}

// Quotes a string for a .reg file, where backslash and quote need a backslash before them: C:\Java
// becomes "C:\\Java".
std::string reg_string(const std::string& bytes) {
    std::string out = "\"";
    for (char c : bytes) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The .reg form for a value of a given type as raw bytes: type 1 with bytes 0x31 0x00 gives
// hex(1):31,00. Nothing is escaped or terminated, so the bytes arrive as the test wrote them.
std::string reg_hex(uint32_t type, const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out = "hex(" + std::to_string(type) + "):";
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        if (i > 0) out += ",";
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// A field that is not a string, such as null, reads as empty, so callers cannot tell the two
// apart.
std::string text_of(const json& value) {
    return value.is_string() ? bytes_of(value.get<std::string>()) : "";
}

}  // namespace

std::string hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// ---------------------------------------------------------------- paths

fs::path drive_c() { return ready_session().prefix / "drive_c"; }

fs::path host_path(const std::string& windows) {
    if (windows.size() < 2 || (windows[0] != 'C' && windows[0] != 'c') || windows[1] != ':') {
        throw std::runtime_error("not a path on drive C: " + windows);
    }
    std::string rest = utf8_of_ansi(windows.substr(2));
    for (char& c : rest) {
        if (c == '\\') c = '/';
    }
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    // The leading slashes had to go first: appending an absolute path with the / operator would
    // replace drive_c instead of extending it.
    return drive_c() / rest;
}

// The inverse of host_path. It works on the text of the paths alone, so the file need not exist
// yet and links are not followed. A name outside code page 1252 throws in ansi_of_utf8.
std::string windows_path(const fs::path& host) {
    fs::path relative = host.lexically_normal().lexically_relative(drive_c().lexically_normal());
    std::string text = relative.generic_string();
    if (relative.empty() || text.rfind("..", 0) == 0) {
        throw std::runtime_error("not inside drive C: " + host.string());
    }
    if (text == ".") text.clear();
    std::string out = "C:\\" + ansi_of_utf8(text);
    // Swapped after the conversion, when one byte is one character.
    for (char& c : out) {
        if (c == '/') c = '\\';
    }
    return out;
}

// Any value of bits other than 64 picks the build in the "win" folder.
fs::path windows_program(const std::string& name, int bits) {
    return fs::path(CORVANEL_BINARY_DIR) / (bits == 64 ? "win64" : "win") / (name + ".exe");
}

// ---------------------------------------------------------------- files

void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

static void install_runtime(const fs::path& home, const fs::path& program,
                            const char* exe = "javaw.exe") {
    fs::create_directories(home / "bin");
    fs::copy_file(program, home / "bin" / exe, fs::copy_options::overwrite_existing);
}

// The stand-in `program` as the runtime's `exe`, with the libraries it loads
// from its own folder.
static void install_standin_program(const fs::path& home, const fs::path& program,
                                    const char* exe) {
    // Goes first because it creates the bin folder that the libraries are copied into.
    install_runtime(home, program, exe);
    for (const char* library : {"jli.dll", "java.dll"}) {
        fs::copy_file(program.parent_path() / library, home / "bin" / library,
                      fs::copy_options::overwrite_existing);
    }
}

// The libraries come from the folder of the chosen program, so their bitness follows bits as well.
void install_standin(const fs::path& home, int bits) {
    install_standin_program(home, windows_program("javaw_standin", bits), "javaw.exe");
}

void install_bridge(const fs::path& home) { install_runtime(home, windows_program("java_bridge")); }

void install_console_standin(const fs::path& home) {
    install_standin_program(home, windows_program("java_standin"), "java.exe");
}

void install_console_bridge(const fs::path& home) {
    install_runtime(home, windows_program("java_console_bridge"), "java.exe");
}

// ---------------------------------------------------------------- registry

namespace {
const char kJre[] = "Java Runtime Environment\\";
const char kJdk[] = "Java Development Kit\\";
}  // namespace

// Builder calls return the object, so a world is chained together in one expression. Nothing
// touches the registry until apply. Type 1 is REG_SZ, and the final true selects the quoted string
// form in reg_text.
RegistryWorld& RegistryWorld::jre(const std::string& version, const std::string& java_home) {
    keys_[kJre + version].push_back({"JavaHome", 1, java_home, true});
    return *this;
}

RegistryWorld& RegistryWorld::jdk(const std::string& version, const std::string& java_home) {
    keys_[kJdk + version].push_back({"JavaHome", 1, java_home, true});
    return *this;
}

RegistryWorld& RegistryWorld::jre_without_home(const std::string& version) {
    // Indexing alone creates the entry with no values, so reg_text writes the key's header and
    // nothing under it.
    keys_[kJre + version];
    return *this;
}

RegistryWorld& RegistryWorld::jdk_without_home(const std::string& version) {
    keys_[kJdk + version];
    return *this;
}

// The key is relative to JavaSoft and gets no prefix for a runtime or development kit. The final
// false sends the bytes through reg_hex, which allows types and contents that a quoted string
// cannot express.
RegistryWorld& RegistryWorld::raw_value(const std::string& key, const std::string& name,
                                        uint32_t type, const std::string& bytes) {
    keys_[key].push_back({name, type, bytes, false});
    return *this;
}

// Opens by removing the whole JavaSoft key, so importing a world replaces the previous one instead
// of adding to it. REGEDIT4 is the ANSI form of .reg files, which is why strings can go in as code
// page bytes.
std::string RegistryWorld::reg_text() const {
    std::string text = "REGEDIT4\r\n\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft]\r\n";
    for (const auto& [key, values] : keys_) {
        text += "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\" + key + "]\r\n";
        for (const Value& value : values) {
            text += reg_string(value.name) + "=" +
                    (value.text ? reg_string(value.bytes) : reg_hex(value.type, value.bytes)) +
                    "\r\n";
        }
    }
    return text;
}

void RegistryWorld::apply() const { import_registry(reg_text()); }

// Writes the text to a fresh folder and imports it with reg.exe. An empty view passes no /reg
// flag. Returns only after a run that ended with status 0, and otherwise throws with the tool's
// output.
void import_registry(const std::string& reg_text, const std::string& view) {
    fs::path folder = next_scratch("registry");
    write_file(folder / "world.reg", reg_text);
    // The 32-bit view through the 32-bit reg.exe: the 64-bit one removes keys
    // from its own view whatever the flag says.
    std::vector<std::string> args = {view == "32" ? "C:\\windows\\syswow64\\reg.exe" : "reg",
                                     "import", windows_path(folder / "world.reg")};
    if (!view.empty()) args.push_back("/reg:" + view);
    // On a loaded machine Wine now and then fails to start reg.exe at all
    // ("Application could not be started"), or its loader trips over its own
    // assertion as the process ends ("Inconsistency detected by ld.so"). An
    // import is the same again when repeated, so such a run is tried again
    // before the test is failed; any other failure fails it at once.
    const char* const kWineGlitches[] = {"could not be started", "Inconsistency detected by ld.so"};
    for (int attempt = 1;; ++attempt) {
        HostResult imported = run_wine(args, {}, folder / "output.txt", 60000);
        if (!imported.timed_out && imported.status == 0) return;
        const std::string output = read_file(folder / "output.txt");
        bool glitch = false;
        for (const char* text : kWineGlitches)
            glitch = glitch || output.find(text) != std::string::npos;
        // Three attempts at most: a glitch in the first or second leads to another run, one in the
        // third throws. A run that timed out is also repeated if its output shows a glitch.
        if (attempt == 3 || !glitch) throw std::runtime_error("reg import failed: " + output);
    }
}

// An empty world consists of the removal line alone.
void clear_java_keys() { RegistryWorld().apply(); }

namespace {

// The keys below SOFTWARE that hold the layouts the runtime search reads.
const char* const kSearchRoots[] = {"JavaSoft",     "Eclipse Adoptium", "Eclipse Foundation",
                                    "AdoptOpenJDK", "Microsoft\\JDK",   "Microsoft\\JRE",
                                    "Azul Systems"};

// Removal sections for seven keys under both roots, fourteen in all. A key added to kSearchRoots
// is covered here without further change.
std::string cleared_search_keys() {
    std::string text = "REGEDIT4\r\n";
    for (const char* root : {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"}) {
        for (const char* key : kSearchRoots) {
            text += "\r\n[-" + std::string(root) + "\\SOFTWARE\\" + key + "]\r\n";
        }
    }
    return text;
}

}  // namespace

// The view is "32", "64" or "user"; an entry with another view matches neither pass of apply and
// is not written. Each call adds a section of its own, even when the path repeats.
ViewWorld& ViewWorld::key(const std::string& view, const std::string& path,
                          const std::string& value, const std::string& data) {
    keys_.push_back({view, path, value, data});
    return *this;
}

// Every view is cleared first, then written without removals.
void ViewWorld::apply() const {
    // Both views are cleared before either is written. A removal inside the loop could undo keys
    // that the earlier pass had put in a place both views share.
    clear_search_keys();
    for (const char* view : {"32", "64"}) {
        std::string text = "REGEDIT4\r\n";
        for (const Key& key : keys_) {
            const bool user = key.view == "user";
            // Keys of the current user are written once, in the "64" pass: the "32" pass skips
            // them. Machine keys go only into the pass that names their view.
            if (user ? std::string(view) != "64" : key.view != view) continue;
            text += "\r\n[" + std::string(user ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE") +
                    "\\SOFTWARE\\" + key.path + "]\r\n" + reg_string(key.value) + "=" +
                    reg_string(key.data) + "\r\n";
        }
        import_registry(text, view);
    }
}

// One import per view, because a removal is meant for the view it is imported into.
void clear_search_keys() {
    for (const char* view : {"64", "32"}) import_registry(cleared_search_keys(), view);
}

// ---------------------------------------------------------------- packing

fs::path sample_jar() { return fs::path(CORVANEL_BINARY_DIR) / "sample" / "hello.jar"; }

// Builds the corvanel wrap command line from the settings, runs it on the host rather than under
// Wine, and throws with its output if it fails or takes over a minute.
void pack(const Pack& pack) {
    HostCommand command;
    command.argv = {(fs::path(CORVANEL_BINARY_DIR) / "bin" / "corvanel").string(), "wrap"};
    if (!pack.config.empty()) command.argv.push_back(pack.config.string());
    if (pack.console) command.argv.push_back("--console");
    command.argv.insert(command.argv.end(),
                        {"--jar", (pack.jar.empty() ? sample_jar() : pack.jar).string(), "--out",
                         pack.out.string()});
    for (const std::string& setting : pack.settings) {
        command.argv.insert(command.argv.end(), {"--set", setting});
    }
    for (const auto& [id, text] : pack.entries) {
        command.argv.insert(command.argv.end(), {"--entry", std::to_string(id) + "=" + text});
    }
    // Hex lets an entry hold any byte, including a zero byte, which would cut a command-line
    // argument short.
    for (const auto& [id, bytes] : pack.raw_entries) {
        command.argv.insert(command.argv.end(),
                            {"--entry-hex", std::to_string(id) + "=" + hex(bytes)});
    }
    // Free options go last, behind everything the other fields produced.
    command.argv.insert(command.argv.end(), pack.options.begin(), pack.options.end());
    command.environment = host_environment();
    fs::path output = pack.out;
    // Appends to the file name, not to the path: app.exe logs to app.exe.pack.txt next to it.
    output += ".pack.txt";
    fs::create_directories(output.parent_path());
    // start_host opens the output for appending, so an old log would otherwise be mixed into this
    // run's error message.
    fs::remove(output);
    command.output = output;
    HostResult packed = run_host(command, 60000);
    if (packed.timed_out || packed.status != 0) {
        throw std::runtime_error("corvanel wrap failed (" + std::to_string(packed.status) +
                                 "): " + read_file(output));
    }
}

// ---------------------------------------------------------------- running

std::string bytes_of(const std::string& text) {
    // The records carry each raw byte as the character of the same value, so that any byte fits
    // into JSON text. This undoes that step; it does not go through code page 1252.
    std::string out;
    for (size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
        } else if ((b & 0xE0) == 0xC0 && i + 1 < text.size() && b <= 0xC3) {
            // Bytes 0xC3 0xA9 give 0xC0 | 0x29 = 0xE9. A lead byte above 0xC3 would mean a value
            // over 0xFF, which no single byte can hold, and goes to the throw below.
            out += static_cast<char>(((b & 0x1F) << 6) | (text[i + 1] & 0x3F));
            i += 2;
        } else {
            throw std::runtime_error("a record holds a character above 0xFF");
        }
    }
    return out;
}

// Carries out one start through the driver. Trouble with the driver itself throws, while the
// outcome of the started program, its time-out included, is returned in the Report for the test to
// judge.
Report run(const Start& start) {
    ready_session();
    fs::path folder = next_scratch("run");
    std::string job = field("application", start.application) +
                      field("command_line", start.command_line) + field("folder", start.folder) +
                      field("timeout_ms", std::to_string(start.timeout_ms)) +
                      field("box_delay_ms", std::to_string(start.box_delay_ms)) +
                      field("output", windows_path(folder / "report.json")) +
                      field("wide", start.wide ? "1" : "0");
    // Stream fields appear in the job only on request, and the two files named here are read back
    // under the same condition.
    if (start.streams)
        job += field("streams", "1") + field("input", start.input) +
               field("stdout", windows_path(folder / "stdout.bin")) +
               field("stderr", windows_path(folder / "stderr.bin"));
    if (!start.ctrl_c_after.empty())
        job += field("ctrl_c_after", start.ctrl_c_after) +
               field("ctrl_break", start.ctrl_break ? "1" : "0");
    write_file(folder / "job.txt", job);
    std::map<std::string, std::string> environment;
    // Tests give values as code page bytes, but Wine is a host process and takes its environment
    // as UTF-8. The names are passed on as they are.
    for (const auto& [name, value] : start.environment) environment[name] = utf8_of_ansi(value);

    Report result;
    result.output_file = folder / "output.txt";
    // The host allows 20 seconds more than the job's own limit, so the driver can notice a
    // time-out and still write its report.
    HostResult driven = run_wine({"C:\\rig\\driver.exe", windows_path(folder / "job.txt")},
                                 environment, result.output_file, start.timeout_ms + 20000);
    // Read before the status check, because the error message quotes it.
    result.output = read_file(result.output_file);
    if (driven.timed_out || driven.status != 0) {
        throw std::runtime_error("the driver failed (" + std::to_string(driven.status) +
                                 (driven.timed_out ? ", timed out" : "") + "): " + result.output);
    }
    // Fields read with at() are required and throw when absent; ctrl_c_sent at the end is optional
    // and defaults to false.
    json report = json::parse(read_file(folder / "report.json"));
    result.started = report.at("started").get<bool>();
    result.error = report.at("error").get<uint32_t>();
    result.pid = report.at("pid").get<uint32_t>();
    for (const json& message : report.at("messages")) {
        result.messages.push_back({text_of(message.at("caption")), text_of(message.at("text")),
                                   message.at("time_ms").get<double>(),
                                   message.at("shown_tick").get<uint32_t>(),
                                   message.at("closed_tick").get<uint32_t>(),
                                   message.at("closed_by_itself").get<bool>()});
    }
    result.exit_status = report.at("exit_status").get<uint32_t>();
    result.timed_out = report.at("timed_out").get<bool>();
    result.run_ms = report.at("run_ms").get<double>();
    result.cpu_ms = report.at("cpu_ms").get<double>();
    if (start.streams) {
        result.standard_output = read_file(folder / "stdout.bin");
        result.standard_error = read_file(folder / "stderr.bin");
    }
    result.ctrl_c_sent = report.value("ctrl_c_sent", false);
    return result;
}

// Windows process ids mean nothing to the host, so the driver does the waiting. False covers a
// driver that ran out of time as well as one that ended with another status.
bool wait_for_end(const std::vector<uint32_t>& pids, int timeout_ms) {
    fs::path folder = next_scratch("wait");
    std::vector<std::string> args = {"C:\\rig\\driver.exe", "--wait-for",
                                     std::to_string(timeout_ms)};
    for (uint32_t pid : pids) args.push_back(std::to_string(pid));
    HostResult waited = run_wine(args, {}, folder / "output.txt", timeout_ms + 20000);
    return !waited.timed_out && waited.status == 0;
}

// Polls a file that other processes append to. It returns as soon as count lines are there, but
// may return more, or fewer once the deadline passes, so callers check the size. A file that does
// not exist yet reads as empty.
std::vector<std::string> record_lines(const fs::path& file, size_t count, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        std::string text = read_file(file);
        std::vector<std::string> lines;
        // Only text ended by a line feed counts. A record still being written is left for the next
        // pass, so the callers do not parse half a line of JSON.
        for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
            lines.push_back(text.substr(at, end - at));
        }
        if (lines.size() >= count || std::chrono::steady_clock::now() >= deadline) return lines;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// ---------------------------------------------------------------- fixture

void WineTest::SetUp() {
    const WineSession& wine = session();
    // A failed ASSERT leaves SetUp here and the test body is not run, so drive_c below is not
    // reached without a prefix.
    ASSERT_TRUE(wine.ready) << "the Wine rig is not up: " << wine.failure;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '.' || c == '-' || c == '_';
        // Names of parameterized tests hold slashes, which would make nested folders: Suite.Name/0
        // becomes Suite.Name_0.
        if (!plain) c = '_';
    }
    folder_ = drive_c() / "tests" / name;
    // The prefix outlives a test run, so records and programs from the last time may still be
    // here.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
}

// A test that wrote no keys skips the imports, each of which starts reg.exe under Wine.
void WineTest::TearDown() {
    if (registry_written_) clear_java_keys();
    if (search_keys_written_) clear_search_keys();
}

std::string WineTest::win(const fs::path& relative) const {
    // Appending an empty path would leave a trailing separator, so the test's own folder is named
    // directly.
    return windows_path(relative.empty() ? folder_ : folder_ / relative);
}

void WineTest::registry(const RegistryWorld& world) {
    // Set before the import, so that TearDown still clears the keys when apply throws halfway.
    registry_written_ = true;
    world.apply();
}

void WineTest::registry(const ViewWorld& world) {
    search_keys_written_ = true;
    world.apply();
}

// Adds the record files to the environment. try_emplace keeps a value the test has set itself, and
// start is a copy, so the caller's object does not change.
Report WineTest::run(Start start) {
    start.environment.try_emplace("STANDIN_RECORD", windows_path(standin_record()));
    start.environment.try_emplace("URL_RECORD", windows_path(url_record()));
    start.environment.try_emplace("BRIDGE_RECORD", windows_path(bridge_record()));
    // The qualifier is needed: plain run would find this method again and recurse.
    return rig::run(start);
}

// Starts a launcher as a shell would, with its own quoted path as the first word. With the tail
// "-x 1" the command line reads "C:\...\app.exe" -x 1; without a tail no blank follows the quote.
// An empty folder means the launcher's own.
Report WineTest::launch(const fs::path& launcher, const std::string& tail,
                        const std::string& folder,
                        const std::map<std::string, std::string>& environment) {
    Start start;
    start.application = windows_path(launcher);
    start.command_line = "\"" + start.application + "\"" + (tail.empty() ? "" : " " + tail);
    start.folder = folder.empty() ? windows_path(launcher.parent_path()) : folder;
    start.environment = environment;
    return run(start);
}

// Hands the launchers to one helper program and returns an outcome for each, in the order given.
// If move is set, the helper also receives a source and a target path, and moved tells whether it
// reported the move.
std::vector<std::string> WineTest::start_together(
    const std::vector<fs::path>& launchers, const std::map<std::string, std::string>& environment,
    bool numbered, const std::pair<fs::path, fs::path>* move, bool* moved) {
    // Copied once per test, since the folder starts empty; later calls in the same test reuse it.
    if (!fs::exists(folder() / "start_together.exe"))
        fs::copy_file(windows_program("start_together"), folder() / "start_together.exe");
    const int timeout_ms = 20000;
    Start start;
    start.application = win("start_together.exe");
    start.command_line = "\"" + start.application + "\" " + (numbered ? "--numbered " : "") +
                         (move == nullptr ? std::string()
                                          : "--move-before-resume \"" + windows_path(move->first) +
                                                "\" \"" + windows_path(move->second) + "\" ") +
                         std::to_string(timeout_ms);
    for (const fs::path& path : launchers) start.command_line += " \"" + windows_path(path) + "\"";
    start.folder = win();
    start.environment = environment;
    // The limits are nested: 20 seconds for the helper, 30 for the driver that runs it, and 50 for
    // the host, so the innermost can report first.
    start.timeout_ms = timeout_ms + 10000;
    Report report = run(start);
    EXPECT_EQ(report.exit_status, 0u) << report.output;

    // Filled in advance, so a launcher the helper says nothing about is visible as "no report".
    std::vector<std::string> outcomes(launchers.size(), "no report");
    // The line "1 exit 0" puts "exit 0" into outcomes[1]. The match stops before a carriage
    // return, which Windows programs put ahead of the line feed.
    static const std::regex line(R"((\d+) ((exit|timeout|failed)[^\r\n]*))");
    const std::string output = read_file(report.output_file);
    for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it) {
        const size_t index = std::stoul((*it)[1]);
        // An index beyond the launchers is ignored instead of writing past the vector.
        if (index < outcomes.size()) outcomes[index] = (*it)[2];
    }
    // The word counts only at the very start of the output.
    if (moved != nullptr) *moved = output.rfind("moved", 0) == 0;
    return outcomes;
}

std::vector<RuntimeStart> WineTest::runtime_starts(size_t count, int timeout_ms) {
    std::vector<RuntimeStart> starts;
    for (const std::string& line : record_lines(standin_record(), count, timeout_ms)) {
        json record = json::parse(line);
        RuntimeStart start;
        start.pid = record.at("pid").get<uint32_t>();
        start.command_line = text_of(record.at("command_line"));
        start.command_line_w = text_of(record.at("command_line_w"));
        start.module = text_of(record.at("module"));
        start.current_folder = text_of(record.at("current_folder"));
        for (const auto& [name, value] : record.at("drive_records").items()) {
            // The names can hold arbitrary bytes too, so they are decoded like the values.
            start.drive_records[bytes_of(name)] = text_of(value);
        }
        start.code_page = record.at("acp").get<uint32_t>();
        // A record without this field gives 0 instead of throwing.
        start.bits = record.value("bits", 0u);
        start.jli = text_of(record.at("jli"));
        start.home = text_of(record.at("home"));
        start.later = text_of(record.at("later"));
        start.later_error = record.at("later_error").get<uint32_t>();
        starts.push_back(start);
    }
    return starts;
}

std::vector<OpenedAddress> WineTest::opened_addresses(size_t count, int timeout_ms) {
    std::vector<OpenedAddress> addresses;
    for (const std::string& line : record_lines(url_record(), count, timeout_ms)) {
        json record = json::parse(line);
        addresses.push_back({text_of(record.at("address")), record.at("tick").get<uint32_t>()});
    }
    return addresses;
}

// Returns the lines unparsed, in contrast to the two methods above.
std::vector<std::string> WineTest::bridge_records(size_t count, int timeout_ms) {
    return record_lines(bridge_record(), count, timeout_ms);
}

}  // namespace rig
