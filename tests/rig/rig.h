// The test rig: the real launcher under Wine, on a display and in a Wine
// prefix of the tests' own.
//
// Once per test binary a global environment starts an Xvfb display on a free
// number, lays out a fresh 32-bit prefix under the build folder (a copy of a
// template made once per build folder with wineboot), keeps its wineserver
// up for the whole run and ends everything it started at the end, by
// process id. The prefix has the X11 driver's window management off
// (message boxes close at once), no crash dialog, and a URL handler that
// records the addresses it is asked to open instead of starting a browser.
//
// Per test, `rig::WineTest` gives a fresh folder on the prefix's drive C:
// and the helpers to lay out runtimes, write the registry's Java keys, pack
// a launcher and start it through the driver, which answers its message
// boxes and reports them with the exit status.
//
// Texts that Windows programs see (paths, command lines, messages) are byte
// strings in the prefix's ANSI code page, 1252; host paths are UTF-8.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/rig/host_process.h"

namespace rig {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- paths

// The prefix's drive C: on the host.
fs::path drive_c();
// The host path of a Windows path on drive C: ("C:\Apps\demo.exe").
fs::path host_path(const std::string& windows);
// The Windows path of a host path inside drive C:.
std::string windows_path(const fs::path& host);
// A program of the cross build: build/win/NAME.exe, or for 64 bits
// build/win64/NAME.exe (the runtime stand-in and its libraries only).
fs::path windows_program(const std::string& name, int bits = 32);

// ---------------------------------------------------------------- files

void write_file(const fs::path& path, const std::string& bytes);
// Bytes as lower-case hex digits, two per byte.
std::string hex(const std::string& bytes);
// Lays out the runtime stand-in as a runtime's bin folder: HOME/bin/javaw.exe
// and the libraries it loads from its own folder, jli.dll and java.dll; of
// 32 or 64 bits.
void install_standin(const fs::path& home, int bits = 32);
// Copies the bridge to the host's java to HOME/bin/javaw.exe.
void install_bridge(const fs::path& home);
// The console runtime's: the stand-in built as a console program, and the
// bridge built so, each as HOME/bin/java.exe.
void install_console_standin(const fs::path& home);
void install_console_bridge(const fs::path& home);

// ---------------------------------------------------------------- registry

// The Java keys below HKEY_LOCAL_MACHINE\SOFTWARE\JavaSoft, stated whole.
// `apply` replaces whatever the keys held; every test that applies a world
// leaves the keys removed when it ends.
class RegistryWorld {
   public:
    // A runtime environment (RUNTIME_JRE) or development kit (RUNTIME_JDK)
    // version subkey with its "JavaHome" string.
    RegistryWorld& jre(const std::string& version, const std::string& java_home);
    RegistryWorld& jdk(const std::string& version, const std::string& java_home);
    // A version subkey with no "JavaHome".
    RegistryWorld& jre_without_home(const std::string& version);
    RegistryWorld& jdk_without_home(const std::string& version);
    // A value with raw bytes (no NUL is added) and a registry type, in a
    // key below JavaSoft ("Java Runtime Environment\1.6.0").
    RegistryWorld& raw_value(const std::string& key, const std::string& name, uint32_t type,
                             const std::string& bytes);
    // Imports the world (the JavaSoft key removed first).
    void apply() const;
    // The REGEDIT4 text that `apply` imports.
    std::string reg_text() const;

   private:
    struct Value {
        std::string name;
        uint32_t type;
        std::string bytes;
        bool text;
    };
    std::map<std::string, std::vector<Value>> keys_;
};

// Keys of the runtime search's layouts below SOFTWARE, each in one view:
// "64" or "32" for the views of HKEY_LOCAL_MACHINE, "user" for
// HKEY_CURRENT_USER. `apply` first removes every layout's keys in every view
// and root, then imports each view with `reg import /reg:64` or `/reg:32`
// (a plain reg import writes the 32-bit view, even in a 64-bit prefix).
class ViewWorld {
   public:
    ViewWorld& key(const std::string& view, const std::string& path, const std::string& value,
                   const std::string& data);
    void apply() const;

   private:
    struct Key {
        std::string view, path, value, data;
    };
    std::vector<Key> keys_;
};
// Removes the keys of every layout of the runtime search, in both views.
void clear_search_keys();

// Imports a REGEDIT4 text into the prefix's registry; `view` "64" or "32"
// names the view (else reg import's own choice).
void import_registry(const std::string& reg_text, const std::string& view = {});
// Removes HKEY_LOCAL_MACHINE\SOFTWARE\JavaSoft.
void clear_java_keys();

// ---------------------------------------------------------------- packing

// What `corvanel wrap` gets.
struct Pack {
    fs::path out;                                 // the launcher file to write
    fs::path jar;                                 // empty: the sample application's archive
    fs::path config;                              // empty: no configuration file
    std::vector<std::string> settings;            // --set KEY=VALUE
    std::map<uint16_t, std::string> entries;      // --entry ID=TEXT, stored with its NUL
    std::map<uint16_t, std::string> raw_entries;  // --entry-hex ID=HEX, stored as given
    std::vector<std::string> options;             // more options of wrap, as given
    bool console = false;                         // --console
};
// Runs the packer; throws with its output when it fails.
void pack(const Pack& pack);
// The sample application's archive.
fs::path sample_jar();

// ---------------------------------------------------------------- running

// A message box the launcher showed.
struct Message {
    std::string caption;
    std::string text;
    double time_ms;                 // since the launcher was started
    uint32_t shown_tick;            // GetTickCount when the driver found it
    uint32_t closed_tick;           // GetTickCount once it had gone
    bool closed_by_itself = false;  // gone before the driver pressed OK
};

// What the driver saw.
struct Report {
    bool started = false;  // CreateProcessA succeeded
    uint32_t error = 0;    // its error code when it did not
    uint32_t pid = 0;
    std::vector<Message> messages;
    uint32_t exit_status = 0;  // all 32 bits
    bool timed_out = false;    // the launcher was ended by the driver
    double run_ms = 0;
    double cpu_ms = 0;     // the launcher's own CPU time
    std::string output;    // standard output and error of everything started, so far
    fs::path output_file;  // where they go on (a child may write after the launcher ended)
    // With `Start::streams`: every byte that came out of the program's own
    // standard output and error (and its children's, which share them).
    std::string standard_output;
    std::string standard_error;
    bool ctrl_c_sent = false;  // with `Start::ctrl_c_after`
};

// How to start a program.
struct Start {
    std::string application;   // Windows path; empty: taken from the command line
    std::string command_line;  // exactly as the program gets it
    std::string folder;        // Windows path of its current folder; empty: C:\ .
    std::map<std::string, std::string> environment;  // added to the prefix's own
    int timeout_ms = 20000;                          // then the driver ends the program
    int box_delay_ms = 0;                            // each message box stays open this long
    // The application, command line and folder are UTF-8, and the program
    // is started with CreateProcessW: for names the ANSI code page cannot
    // hold. Message boxes are then read as UTF-16: their texts are UTF-8.
    bool wide = false;
    // Standard input, output and error are pipes of the driver's: `input`
    // goes in, and the outputs come back in the report.
    bool streams = false;
    std::string input;
    // A Windows path: once that file exists the driver sends Ctrl+C to the
    // console it shares with the program.
    std::string ctrl_c_after;
    bool ctrl_break = false;  // Ctrl+Break instead
};

// Starts a program through the driver and waits for it to end.
Report run(const Start& start);

// Waits until each Windows process of `pids` has ended; false if one still
// runs after `timeout_ms`.
bool wait_for_end(const std::vector<uint32_t>& pids, int timeout_ms);

// The record a runtime stand-in wrote when it started.
struct RuntimeStart {
    uint32_t pid = 0;
    std::string command_line;
    std::string command_line_w;  // GetCommandLineW's, in UTF-8
    std::string module;
    std::string current_folder;
    std::map<std::string, std::string> drive_records;  // "=C:" -> "C:\Apps"
    uint32_t code_page = 0;
    uint32_t bits = 0;         // the stand-in's width
    std::string jli;           // the jli.dll file the stand-in imported
    std::string home;          // the runtime home it derived from its own path
    std::string later;         // the java.dll file it loaded by name, or empty
    uint32_t later_error = 0;  // the error code when that load failed
};

// An address the URL handler was asked to open.
struct OpenedAddress {
    std::string address;
    uint32_t tick = 0;  // GetTickCount when the handler ran
};

// Waits until `file` holds at least `count` complete JSON lines (or the
// time-out passes) and gives every complete line.
std::vector<std::string> record_lines(const fs::path& file, size_t count, int timeout_ms);
// Bytes of a JSON string written by the Windows programs (each code point
// below 256 one byte).
std::string bytes_of(const std::string& json_string);

// ---------------------------------------------------------------- fixture

// A test with a fresh folder of its own, C:\tests\<suite>.<name>, and the
// record files of the stand-ins in it.
class WineTest : public ::testing::Test {
   protected:
    void SetUp() override;
    void TearDown() override;

    // The test's folder on the host, and a Windows path inside it.
    const fs::path& folder() const { return folder_; }
    std::string win(const fs::path& relative = {}) const;

    // Replaces the Java keys for this test.
    void registry(const RegistryWorld& world);
    void registry(const ViewWorld& world);

    // `rig::run` with the test's record files in the environment:
    // STANDIN_RECORD, URL_RECORD and BRIDGE_RECORD (unless the start names
    // them).
    Report run(Start start);
    // Runs `launcher` (a host path) with `tail` after its quoted path, from
    // `folder` (a Windows path; empty: the launcher's own folder).
    Report launch(const fs::path& launcher, const std::string& tail = {},
                  const std::string& folder = {},
                  const std::map<std::string, std::string>& environment = {});

    // Starts the launchers at the same moment (tests/rig/windows/start_together.cpp,
    // copied into the test's folder and run from there): one line per
    // launcher, "exit <status>", "timeout ..." or "failed <error>". Numbered,
    // each launcher gets its index as its one argument. With `move` (host
    // paths, from and to), that file is renamed once every launcher is
    // created suspended and before any runs; `moved` is then set to whether
    // it was.
    std::vector<std::string> start_together(const std::vector<fs::path>& launchers,
                                            const std::map<std::string, std::string>& environment,
                                            bool numbered = false,
                                            const std::pair<fs::path, fs::path>* move = nullptr,
                                            bool* moved = nullptr);

    // The starts the runtime stand-ins recorded: waits for `count` of them.
    std::vector<RuntimeStart> runtime_starts(size_t count = 1, int timeout_ms = 30000);
    // The addresses the URL handler was asked to open: waits for `count`.
    // To show that none was opened, ask for one with a short time-out.
    std::vector<OpenedAddress> opened_addresses(size_t count = 1, int timeout_ms = 30000);
    // Waits for `count` records of the bridge to the host's java: {"argv",
    // "status"} lines.
    std::vector<std::string> bridge_records(size_t count = 1, int timeout_ms = 30000);

    fs::path standin_record() const { return folder_ / "standin.jsonl"; }
    fs::path url_record() const { return folder_ / "urls.jsonl"; }
    fs::path bridge_record() const { return folder_ / "bridge.jsonl"; }

   private:
    fs::path folder_;
    bool registry_written_ = false;
    bool search_keys_written_ = false;
};

}  // namespace rig
