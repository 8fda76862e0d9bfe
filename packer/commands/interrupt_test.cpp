// An interrupted packer leaves nothing: a signal sent while `sign`, `msi` or
// `wrap --sign` waits for a slow stand-in tool ends the tool, removes every
// scratch file and folder, and ends the packer by that same signal. Also
// what the tools are given of the password, and what a failing tool's
// message shows of it.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <set>
#include <thread>

#include "packer/commands/sign_command_test_support.h"

extern char** environ;

namespace packer {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace packer::testing;
namespace fs = std::filesystem;

constexpr char kUpgradeCode[] = "6f1c2a9e-4b7d-4e21-9a0b-3c5d7e9f1a2b";

class Interrupt : public SignCommandTest {
   protected:
    void SetUp() override {
        SignCommandTest::SetUp();
        fs::create_directories(path("bin"));
        // Each slow tool records its process id, then sleeps as that process.
        for (const char* tool : {"osslsigncode", "wixl"}) {
            const fs::path script = path("bin") / tool;
            write_text(script, "#!/bin/sh\necho $$ > " + shell_quote(path("tool.pid").string()) +
                                   ".new && mv " + shell_quote(path("tool.pid").string()) +
                                   ".new " + shell_quote(path("tool.pid").string()) +
                                   "\nexec sleep 60\n");
            chmod(script.string().c_str(), 0755);
        }
        // The package of the launcher packed earlier.
        write_text(path("app.toml"), std::string("[msi]\nexe = \"app.exe\"\nname = \"Demo\"\n") +
                                         "manufacturer = \"Acme\"\nversion = \"1.0.0\"\n" +
                                         "upgrade_code = \"" + kUpgradeCode + "\"\n");
    }

    // Every file and folder under the test's folder but the tool's pid file.
    std::set<std::string> listing() const {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(path("")))
            if (entry.path().filename() != "tool.pid")
                names.insert(fs::relative(entry.path(), path("")).string());
        return names;
    }

    // Starts the packer with the stand-ins first on PATH, sends `signal`
    // once the tool runs, and gives the packer's wait status and the tool's
    // process id.
    std::pair<int, pid_t> interrupted(const std::vector<std::string>& arguments, int signal) {
        fs::remove(path("tool.pid"));
        std::vector<std::string> argv = {corvanel_binary().string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> args;
        for (std::string& argument : argv) args.push_back(argument.data());
        args.push_back(nullptr);
        std::vector<std::string> environment = {
            "PATH=" + path("bin").string() + ":" + std::getenv("PATH"),
            "TMPDIR=" + path("tmp").string(), "HOME=" + path("").string(),
            std::string(kPasswordVariable) + "=" + kRsaPassword};
        std::vector<char*> env;
        for (std::string& variable : environment) env.push_back(variable.data());
        env.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, path("").c_str());
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t packer = 0;
        const int started = posix_spawn(&packer, args[0], &actions, nullptr, args.data(), env.data());
        posix_spawn_file_actions_destroy(&actions);
        if (started != 0) return {-1, 0};
        pid_t tool = 0;
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline && tool == 0) {
            if (waitpid(packer, &status, WNOHANG) == packer) return {status, 0};
            const Bytes text = read_file(path("tool.pid"));
            if (!text.empty()) tool = std::stoi(std::string(text.begin(), text.end()));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(packer, tool == 0 ? SIGKILL : signal);
        // A packer that does not end is ended, so that the test never hangs.
        const auto end_by = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (waitpid(packer, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end_by) {
                ADD_FAILURE() << "the packer did not end after the signal";
                kill(packer, SIGKILL);
                waitpid(packer, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {status, tool};
    }
};

TEST_F(Interrupt, EndsTheToolRemovesScratchFilesAndReRaisesTheSignal) {
    packed();
    const std::vector<std::string> key = {"--cert", cert_file("rsa.pem"), "--key",
                                          cert_file("rsa.key")};
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        int signal;
    };
    auto with_key = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), key.begin(), key.end());
        return arguments;
    };
    const Case cases[] = {
        {"sign, SIGINT", with_key({"sign", "app.exe", "--out", "signed.exe"}), SIGINT},
        {"sign onto itself, SIGTERM", with_key({"sign", "app.exe"}), SIGTERM},
        {"sign, SIGHUP", with_key({"sign", "app.exe", "--out", "signed.exe"}), SIGHUP},
        {"wrap --sign, SIGTERM",
         with_key({"wrap", "--jar", sample_jar().string(), "--out", "new.exe", "--set",
                   "min_version=1.8", "--sign"}),
         SIGTERM},
        {"msi, SIGINT", {"msi", "app.toml", "--out", "app.msi"}, SIGINT},
        {"msi beside the launcher, SIGTERM", {"msi", "app.toml"}, SIGTERM},
    };
    for (const Case& c : cases) {
        const std::set<std::string> before = listing();
        const Bytes launcher = read_file(path("app.exe"));
        const auto [status, tool] = interrupted(c.arguments, c.signal);
        ASSERT_NE(tool, 0) << c.what << ": the tool never ran";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
            << c.what << ": wait status " << status;
        EXPECT_EQ(kill(tool, 0), -1) << c.what << ": the tool still runs";
        EXPECT_EQ(listing(), before) << c.what;
        EXPECT_TRUE(fs::is_empty(path("tmp"))) << c.what;
        EXPECT_EQ(read_file(path("app.exe")), launcher) << c.what;
        if (HasFailure()) kill(tool, SIGKILL);
    }
}

// The password reaches a tool on its input alone: not in its environment,
// and a tool's failure that repeats it is not shown, not partly masked.
TEST_F(Interrupt, ToolsGetThePasswordOnTheirInputOnly) {
    packed();
    // Records the tool's environment and input, then fails, quoting its input.
    write_text(path("bin/osslsigncode"),
               "#!/bin/sh\nenv > " + shell_quote(path("env.txt").string()) +
                   "\nread line\necho \"failed: bad password $line\"\nexit 1\n");
    for (const char* password : {kRsaPassword, "e"}) {
        RunResult result = packer({"sign", "app.exe", "--cert", cert_file("rsa.pem"), "--key",
                                   cert_file("rsa.key")},
                                  password, path("bin").string());
        EXPECT_EQ(result.status, 2) << password;
        EXPECT_THAT(result.err, HasSubstr("its message is not shown, as it holds the password"))
            << password;
        EXPECT_THAT(result.err, Not(HasSubstr("fail"))) << password;
        const std::string env = text_of(read_file(path("env.txt")));
        EXPECT_THAT(env, Not(HasSubstr(kPasswordVariable))) << password;
        EXPECT_THAT(env, HasSubstr("PATH=")) << "the stand-in ran";
    }
}

// --pass-file reads a pipe: bash's process substitution gives /dev/fd/N.
TEST_F(Interrupt, PassFileMayBeAPipe) {
    packed();
    RunResult result = run("cd " + shell_quote(path("").string()) + " && TMPDIR=" +
                               shell_quote(path("tmp").string()) + " bash -c " +
                               shell_quote(shell_quote(corvanel_binary().string()) +
                                           " sign app.exe --out signed.exe --pkcs12 " +
                                           shell_quote(cert_file("rsa.p12")) +
                                           " --pass-file <(printf %s " +
                                           shell_quote(kBundlePassword) + ")"),
                           path(""));
    ASSERT_EQ(result.status, 0) << result.err;
    expect_runs(path("signed.exe"));
}

}  // namespace
}  // namespace packer
