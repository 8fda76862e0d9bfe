// The signing tests' fixture for the packer's commands: the packer run with
// its scratch files in the test's folder and the password in its
// environment, the sample application packed, and the checks a signed file
// is held to (it verifies, runs, passes check; nothing is left behind).
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "packer/base/test_support.h"
#include "packer/commands/sign_command.h"
#include "packer/signing/signing_test_support.h"

namespace packer::testing {

inline std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The packer run on signing: its folder, its password, and each check a signed
// file is held to.
class SignCommandTest : public SigningTest<ScratchTest> {
   protected:
    // The packer with its scratch files in a temporary folder of the test's.
    RunResult packer(const std::vector<std::string>& arguments, const std::string& password = "",
                     const std::string& path_prefix = "") {
        // The password is in the environment the packer inherits, as a user's
        // shell would export it: a command line would show it to every process.
        std::string command = "cd " + shell_quote(path("").string()) + " && env";
        if (password.empty()) {
            ::unsetenv(kPasswordVariable);
            command += std::string(" -u ") + kPasswordVariable;
        } else {
            ::setenv(kPasswordVariable, password.c_str(), 1);
        }
        command += " TMPDIR=" + shell_quote(path("tmp").string());
        if (!extra_environment.empty()) command += " " + extra_environment;
        if (!path_prefix.empty())
            command += " PATH=" + shell_quote(path_prefix + ":" + std::getenv("PATH"));
        command += " " + shell_quote(corvanel_binary().string());
        for (const std::string& argument : arguments) command += " " + shell_quote(argument);
        RunResult result = run(command, path(""));
        ::unsetenv(kPasswordVariable);
        return result;
    }

    // The sample application packed, unsigned.
    std::filesystem::path packed(const std::string& name = "app.exe",
                                 const std::filesystem::path& jar = sample_jar()) {
        RunResult wrapped = corvanel(
            {"wrap", "--jar", jar.string(), "--out", name, "--set", "min_version="}, path(""));
        EXPECT_EQ(wrapped.status, 0) << wrapped.err;
        return path(name);
    }

    void expect_runs(const std::filesystem::path& file) {
        RunResult ran = run("java -jar " + quoted(file) + " a 'b c'", path(""));
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_THAT(ran.out, ::testing::HasSubstr("args=2\narg[0]=a\narg[1]=b c\n"));
    }

    void expect_verifies(const std::filesystem::path& file, const std::string& trusted,
                         const std::string& tsa = "") {
        std::string command =
            "osslsigncode verify -in " + quoted(file) + " -CAfile " + shell_quote(trusted);
        if (!tsa.empty()) command += " -TSA-CAfile " + shell_quote(tsa);
        RunResult verified = run(command, path(""));
        EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
        EXPECT_THAT(verified.out, ::testing::HasSubstr("Number of verified signatures: 1"));
    }

    void expect_checks(const std::filesystem::path& file) {
        RunResult checked = corvanel({"check", file.string()}, path(""));
        EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    }

    nlohmann::json shown(const std::filesystem::path& file) {
        RunResult show = corvanel({"show", "--json", file.string()}, path(""));
        EXPECT_EQ(show.status, 0) << show.err;
        return nlohmann::json::parse(show.out);
    }

    // Variables the packer gets besides, as NAME=VALUE words for env.
    std::string extra_environment;

    // Every file in the test's folder but the temporary folder, which must be empty.
    std::vector<std::string> left_behind() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path("")))
            names.push_back(std::filesystem::relative(entry.path(), path("")).string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace packer::testing
