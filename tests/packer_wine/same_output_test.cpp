// corvanel.exe under 64-bit Wine against the Linux packer: for the same
// inputs both write the same bytes and print the same texts (line ends
// aside), in every configuration of the table, with Unicode file names, and
// with Windows paths in the config file. A target held open by another
// program is refused and left as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "packer/base/test_support.h"
#include "tests/packer_wine/program_run.h"
#include "tests/rig/host_process.h"
#include "tests/rig/wine_session.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using namespace packer::testing;
using packer::Bytes;
using packer_wine::Outcome;

fs::path windows_packer() { return binary_dir() / "win64" / "corvanel.exe"; }
fs::path rig_program(const std::string& name) { return binary_dir() / "win" / (name + ".exe"); }

// One run of the packer, both packers: `{out}` in an argument is the output
// file, a name of each packer's own.
struct Both {
    Outcome linux_run;
    Outcome windows_run;
};

// `text` with every `name` in it replaced by "{out}": the two packers write
// files of different names, which their messages name.
std::string with_name_replaced(std::string text, const std::string& name) {
    if (name.empty()) return text;
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at))
        text.replace(at, name.size(), "{out}");
    return text;
}

class SameOutput : public ScratchTest {
   protected:
    void SetUp() override {
        ScratchTest::SetUp();
        // corvanel.exe is a 64-bit program: the rig's 64-bit prefix runs it.
        rig::use_64bit_prefix(true);
        ASSERT_TRUE(rig::session().ready) << rig::session().failure;
        write_file(path("app.jar"), make_jar("demo.Main"));
        write_file(path("app.ico"),
                   make_ico({make_icon_image(32, 1), make_icon_image(16, 2)}, {32, 16}));
        // Opaque, clear and half-covered pixels: the blend onto white shows.
        Bytes rgba;
        for (int i = 0; i < 7 * 5; ++i) {
            const std::uint8_t alpha = i % 3 == 0 ? 255 : i % 3 == 1 ? 0 : 100 + i;
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(i * 7),
                                     static_cast<std::uint8_t>(255 - i * 5), 60, alpha});
        }
        write_file(path("splash.png"), make_png(7, 5, rgba));
        write_file(path("splash.bmp"), make_bmp(5, 4));
    }

    Outcome run(const std::vector<std::string>& arguments, bool windows) {
        std::vector<std::string> argv = {windows ? windows_packer().string()
                                                 : corvanel_binary().string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return packer_wine::run_program(argv, dir_, windows);
    }

    Both both(const std::vector<std::string>& arguments, const std::string& linux_out = "",
              const std::string& windows_out = "") {
        auto with_out = [&](const std::string& out) {
            std::vector<std::string> filled;
            for (std::string argument : arguments) {
                if (const std::size_t at = argument.find("{out}"); at != std::string::npos)
                    argument.replace(at, 5, out);
                filled.push_back(argument);
            }
            return filled;
        };
        Both runs = {run(with_out(linux_out), false), run(with_out(windows_out), true)};
        runs.linux_run.err = with_name_replaced(runs.linux_run.err, linux_out);
        runs.windows_run.err = with_name_replaced(runs.windows_run.err, windows_out);
        return runs;
    }

    void expect_same(const Both& runs) {
        EXPECT_EQ(runs.windows_run.status, runs.linux_run.status);
        EXPECT_EQ(runs.windows_run.out, runs.linux_run.out);
        EXPECT_EQ(runs.windows_run.err, runs.linux_run.err);
    }

    // show, show --json and check of `file` print the same on both.
    void expect_same_reading(const std::string& file) {
        for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
                 {"show", file}, {"show", "--json", file}, {"check", file}}) {
            SCOPED_TRACE(command[0] + " " + command[1]);
            const Both runs = both(command);
            EXPECT_NE(runs.linux_run.out + runs.linux_run.err, "");
            expect_same(runs);
        }
    }
};

struct PackCase {
    const char* what;
    std::vector<std::string> arguments;  // after "wrap"; {out} is the output file
    const char* toml = "";               // written to conf/app.toml when not empty
};

// Each configuration the packer can write. A new kind of setting or file
// gets its row here.
const PackCase kPackCases[] = {
    {"the jar alone", {"--jar", "app.jar", "--out", "{out}"}},
    {"an icon", {"--jar", "app.jar", "--out", "{out}", "--icon", "app.ico"}},
    {"a png splash blended onto white",
     {"--jar", "app.jar", "--out", "{out}", "--splash", "splash.png", "--set", "splash_timeout=5"}},
    {"a bmp splash, waiting for a window",
     {"--jar", "app.jar", "--out", "{out}", "--splash", "splash.bmp", "--set", "splash_timeout=30",
      "--set", "splash_window_text=Démo", "--set", "splash_timeout_error=true"}},
    {"UTF-8 texts stored as UTF-8 under the built-in manifest",
     {"--jar", "app.jar", "--out", "{out}", "--set", "message_title=Ünïcödé € „quoted“ 日本",
      "--set", "app_arguments=--name=Zoë", "--set", "runtime_options=-Dcity=Zürich"}},
    {"UTF-8 texts stored in Windows-1252 without a manifest",
     {"--jar", "app.jar", "--out", "{out}", "--set", "manifest=false", "--set",
      "message_title=Ünïcödé € „quoted“", "--set", "app_arguments=--name=Zoë"}},
    {"DPI awareness and the version information", {"--jar", "app.jar",
                                                   "--out", "{out}",
                                                   "--set", "dpi_aware=true",
                                                   "--set", "version=1.2.3",
                                                   "--set", "product_name=Café 日本",
                                                   "--set", "company=Example",
                                                   "--set", "copyright=(c) 2026",
                                                   "--set", "description=Demo",
                                                   "--set", "internal_name=demo",
                                                   "--set", "original_filename=demo.exe"}},
    {"a manifest of one's own",
     {"--jar", "app.jar", "--out", "{out}", "--manifest", "own.manifest", "--set",
      "product_name=Demo", "--set", "original_filename=demo.exe"}},
    {"every key from a config file, paths relative to it",
     {"conf/app.toml", "--out", "{out}"},
     "jar = \"../app.jar\"\nicon = \"../app.ico\"\nsplash = \"../splash.bmp\"\n"
     "message_title = \"Demo é€\"\nruntime_dir = 'jre\\bin\\..'\nmin_version = \"1.8\"\n"
     "max_version = \"21\"\nchange_dir = true\nprivate_runtime_copy = true\n"
     "wait_for_child = true\nruntime_options = \"-Xmx64m\"\napp_arguments = \"--flag\"\n"
     "splash_timeout = 900\nsplash_timeout_error = false\nsplash_window_text = \"Demo\"\n"
     "download_url = \"https://example.test/java\"\n"},
    {"raw entries, unchecked",
     {"--jar", "app.jar", "--out", "{out}", "--entry", "111=raw ä", "--entry-hex", "150=00ff10"}},
};

TEST_F(SameOutput, EveryConfigurationIsWrittenAndReadTheSame) {
    write_text(path("own.manifest"),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<assembly "
               "xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\"><trustInfo "
               "xmlns=\"urn:schemas-microsoft-com:asm.v3\"><security><requestedPrivileges>"
               "<requestedExecutionLevel level=\"highestAvailable\" uiAccess=\"false\"/>"
               "</requestedPrivileges></security></trustInfo></assembly>\n");
    for (const PackCase& c : kPackCases) {
        SCOPED_TRACE(c.what);
        if (*c.toml) {
            fs::create_directories(path("conf"));
            write_text(path("conf/app.toml"), c.toml);
        }
        std::vector<std::string> arguments = {"wrap"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Both wrapped = both(arguments, "linux.exe", "windows.exe");
        ASSERT_EQ(wrapped.linux_run.status, 0) << wrapped.linux_run.err;
        expect_same(wrapped);
        ASSERT_TRUE(fs::exists(path("windows.exe"))) << wrapped.windows_run.err;
        EXPECT_TRUE(read_file(path("windows.exe")) == read_file(path("linux.exe")))
            << "the two packers wrote different bytes";
        expect_same_reading("linux.exe");
        fs::remove(path("linux.exe"));
        fs::remove(path("windows.exe"));
    }
}

TEST_F(SameOutput, RefusalsAreTheSameAndWriteNothing) {
    write_text(path("root.manifest"), "<assembly manifestVersion=\"1.0\"/>");
    write_text(path("bad.toml"), "jar = \"app.jar\"\nmessage_title = [1]\n");
    write_text(path("letters.toml"), "jar = \"app.jar\"\nmessage_title = \"a\" é\nx\u01cb = 1\n");
    const std::vector<std::vector<std::string>> refused = {
        {"wrap", "--jar", "missing.jar", "--out", "{out}"},
        {"wrap", "--jar", "app.jar", "--out", "{out}", "--set", "manifest=false", "--set",
         "message_title=日本"},
        {"wrap", "--jar", "app.jar", "--out", "{out}", "--manifest", "root.manifest"},
        {"wrap", "--jar", "app.jar", "--out", "{out}", "--set", "version=1.2.3.4.5"},
        {"wrap", "--jar", "app.jar", "--out", "{out}", "--set", "version=1.65536"},
        {"wrap", "--jar", "app.jar", "--out", "{out}", "--splash", "app.ico"},
        {"wrap", "bad.toml", "--out", "{out}"},
        {"wrap", "letters.toml", "--out", "{out}"},
        {"wrap", "--jar", "app.jar", "--out", "{out}", "--set", "no_such_key=1"},
        {"check", "app.jar"},
        {"show", "missing.exe"},
    };
    for (const std::vector<std::string>& arguments : refused) {
        SCOPED_TRACE(arguments[arguments.size() > 2 ? arguments.size() - 1 : 1]);
        const Both runs = both(arguments, "out.exe", "out.exe");
        EXPECT_NE(runs.linux_run.status, 0);
        EXPECT_NE(runs.linux_run.err, "");
        expect_same(runs);
        EXPECT_FALSE(fs::exists(path("out.exe")));
    }
}

// A manifest that is not XML: each packer's parser says why in its own
// words after the same start, and nothing is written.
TEST_F(SameOutput, AManifestThatIsNotXmlIsRefusedByBoth) {
    write_text(path("not.manifest"),
               "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\"><a></assembly>");
    const Both runs =
        both({"wrap", "--jar", "app.jar", "--out", "{out}", "--manifest", "not.manifest"},
             "out.exe", "out.exe");
    for (const Outcome* run : {&runs.linux_run, &runs.windows_run}) {
        EXPECT_EQ(run->status, 2);
        EXPECT_THAT(run->err, HasSubstr("not.manifest: is not well-formed XML: line 1: "));
    }
    EXPECT_FALSE(fs::exists(path("out.exe")));
}

// Names outside the ANSI code page (Greek, Japanese) as well as in it: they
// reach the files and the messages whole, never through "?".
TEST_F(SameOutput, UnicodeFileNames) {
    const std::string folder = "Ωμέγα 日本 ünï";
    fs::create_directories(path(folder));
    fs::copy_file(path("app.jar"), path(folder + "/äpp €.jar"));
    fs::copy_file(path("app.ico"), path(folder + "/ícon Ω.ico"));
    const std::vector<std::string> arguments = {
        "wrap", "--jar", folder + "/äpp €.jar", "--icon", folder + "/ícon Ω.ico", "--out", "{out}"};
    const Both wrapped = both(arguments, folder + "/linux 日本.exe", folder + "/windows 日本.exe");
    ASSERT_EQ(wrapped.linux_run.status, 0) << wrapped.linux_run.err;
    expect_same(wrapped);
    ASSERT_TRUE(fs::exists(path(folder + "/windows 日本.exe"))) << wrapped.windows_run.err;
    EXPECT_TRUE(read_file(path(folder + "/windows 日本.exe")) ==
                read_file(path(folder + "/linux 日本.exe")));
    // show and check name the file in their output.
    fs::rename(path(folder + "/linux 日本.exe"), path(folder + "/ünï 日本.exe"));
    expect_same_reading(folder + "/ünï 日本.exe");
    const Both missing = both({"show", folder + "/nöne Ω.exe"});
    EXPECT_THAT(missing.windows_run.err, HasSubstr("nöne Ω.exe"));
    expect_same(missing);
    // The same names in a config file, itself in the folder.
    write_text(path(folder + "/äpp 日本.toml"),
               "jar = \"äpp €.jar\"\nicon = \"ícon Ω.ico\"\nout = \"from tomł.exe\"\n");
    const Outcome from_config = run({"wrap", folder + "/äpp 日本.toml"}, true);
    EXPECT_EQ(from_config.status, 0) << from_config.err;
    EXPECT_TRUE(read_file(path(folder + "/from tomł.exe")) ==
                read_file(path(folder + "/ünï 日本.exe")));
}

// The same settings in a config file with Windows paths (backslashes, a
// drive letter, a root-relative path) and in one with Linux paths.
TEST_F(SameOutput, WindowsPathsInTheConfigFile) {
    fs::create_directories(path("conf"));
    fs::create_directories(path("lib"));
    fs::create_directories(path("out"));
    fs::copy_file(path("app.jar"), path("lib/app.jar"));
    std::string windows_folder = dir_.string();  // Z: is the host's root under Wine
    for (char& c : windows_folder)
        if (c == '/') c = '\\';
    const std::string root_relative = windows_folder;  // \... on the current drive
    write_text(path("conf/windows.toml"),
               "jar = '..\\lib\\app.jar'\n"
               "icon = 'Z:" +
                   windows_folder +
                   "\\app.ico'\n"
                   "splash = '" +
                   root_relative +
                   "\\splash.png'\n"
                   "out = '..\\out\\windows.exe'\nsplash_timeout = 3\n");
    write_text(path("conf/linux.toml"), "jar = '../lib/app.jar'\nicon = '" +
                                            path("app.ico").string() + "'\nsplash = '" +
                                            path("splash.png").string() +
                                            "'\nout = '../out/linux.exe'\nsplash_timeout = 3\n");
    const Outcome linux_run = run({"wrap", "conf/linux.toml"}, false);
    ASSERT_EQ(linux_run.status, 0) << linux_run.err;
    const Outcome windows_run = run({"wrap", "conf\\windows.toml"}, true);
    ASSERT_EQ(windows_run.status, 0) << windows_run.err;
    // The same warnings, each naming its own output as it was written.
    EXPECT_EQ(with_name_replaced(windows_run.err, "conf\\..\\out\\windows.exe"),
              with_name_replaced(linux_run.err, "conf/../out/linux.exe"));
    EXPECT_TRUE(read_file(path("out/windows.exe")) == read_file(path("out/linux.exe")));
}

// A program holds the target open without sharing: the finished file cannot
// take its place, so the packer says so, the target keeps its bytes and no
// temporary file is left beside it.
TEST_F(SameOutput, ATargetInUseIsRefusedAndLeftWhole) {
    const Bytes before = bytes_of("the previous version\n");
    write_file(path("busy.exe"), before);
    rig::HostCommand hold;
    hold.argv = {rig::session().loader, rig_program("hold_file").string(), "busy.exe"};
    hold.environment = rig::session().environment;
    hold.folder = dir_;
    hold.output = path("hold.txt");
    hold.end_with_rig = true;
    const pid_t holder = rig::start_host(hold);
    // Until the holder has the file open (or has ended without it).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string said;
    while (said.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const Bytes text = read_file(path("hold.txt"));
        said.assign(text.begin(), text.end());
    }
    ASSERT_THAT(said, HasSubstr("held"));

    const Outcome busy = run({"wrap", "--jar", "app.jar", "--out", "busy.exe"}, true);
    rig::end_host(holder);
    EXPECT_EQ(busy.status, 2);
    EXPECT_EQ(busy.err,
              "busy.exe: cannot be replaced: it is in use (a running program, or open in one) or "
              "read-only; it was left as it was\n");
    EXPECT_TRUE(read_file(path("busy.exe")) == before);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"app.ico", "app.jar", "busy.exe", "hold.txt",
                                               "splash.bmp", "splash.png"}));
    // Once it is free, the same command replaces it.
    const Outcome free_again = run({"wrap", "--jar", "app.jar", "--out", "busy.exe"}, true);
    EXPECT_EQ(free_again.status, 0) << free_again.err;
    EXPECT_FALSE(read_file(path("busy.exe")) == before);
}

TEST_F(SameOutput, VersionAndHelp) {
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"--version"},
                                               {"--help"},
                                               {"wrap", "--help"},
                                               {"show", "--help"},
                                               {"check", "--help"},
                                               {}}) {
        SCOPED_TRACE(command.empty() ? "(nothing)" : command[0]);
        expect_same(both(command));
    }
}

}  // namespace
