// The package of a service launcher (`[msi] service = true`) under Wine's
// msiexec and services.exe: the install registers the service as written
// (its key under HKLM\System\CurrentControlSet\Services, the launcher's
// path followed by the service marker) and starts an automatic one, whose
// launcher starts the bundled runtime; an upgrade stops the old version's
// service and starts the new one's; the uninstall stops it, the runtime
// getting its Ctrl+C, and removes it, leaving no key.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tests/wine/msi_fixture.h"

namespace rig {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using json = nlohmann::json;

// `text` matched literally in a regular expression.
std::string regex_quote(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

constexpr char kServicesKey[] = "HKLM\\System\\CurrentControlSet\\Services\\";

class MsiServiceWineTest : public MsiWineTest {
   protected:
    void SetUp() override {
        MsiWineTest::SetUp();
        if (HasFatalFailure()) return;
        // A service name of the test's own: the prefix is shared.
        service_ = "CorvanelSvc" + std::to_string(std::hash<std::string>()(name_) % 100000);
        install_console_standin(folder() / "runtime");
        // The service manager starts the stand-in with the system's
        // environment, not the test's: the file beside it steers it.
        write_file(folder() / "runtime" / "bin" / "java.exe.env",
                   "STANDIN_RECORD=" + win("standin.jsonl") +
                       "\r\nSTANDIN_SLEEP_MS=120000\r\nSTANDIN_CTRL_C_EXIT=0\r\n");
    }

    // The launcher's keys: a console launcher packed as the service, with
    // texts the installer would format if they were not escaped.
    std::string launcher_keys(const std::string& start) const {
        return "console = true\nservice = true\nservice_name = \"" + service_ +
               "\"\nservice_display_name = \"" + name_ + " [x] {y}\"\nservice_description = '" +
               kDescription + "'\nservice_start = \"" + start + "\"\n";
    }

    std::string service_key() { return registry(kServicesKey + service_); }

    // The stand-in's record lines, waiting for `count`: a line for each
    // start and one for each Ctrl+C it handled.
    std::vector<json> records(size_t count) {
        std::vector<json> lines;
        for (const std::string& line : record_lines(standin_record(), count, 30000))
            lines.push_back(json::parse(line));
        return lines;
    }

    // The logs a service leaves take the install folder's place in the
    // prefix, which other tests share.
    void TearDown() override {
        MsiWineTest::TearDown();
        std::error_code ignored;
        fs::remove_all(host_path(program_folder()), ignored);
    }

    std::string service_;
};

TEST_F(MsiServiceWineTest, OnDemandServiceIsRegisteredAsWrittenLeftStoppedAndRemovedAtUninstall) {
    const fs::path package = this->package("1.0.0", launcher_keys("demand"), "service = true\n");
    ASSERT_EQ(install(package), 0) << read_file(output());

    const std::string key = service_key();
    const std::string exe = program_folder() + "\\demo.exe";
    // Windows Installer writes the key file's path in quotes; Wine's msi
    // writes it bare (and services.exe's search of a bare path with blanks
    // then finds it): either way the installed launcher and the marker.
    EXPECT_THAT(key, ContainsRegex("ImagePath    REG_(EXPAND_)?SZ    \"?" + regex_quote(exe) +
                                   "\"? --run-as-service\r\n"));
    EXPECT_THAT(key, HasSubstr("DisplayName    REG_SZ    " + name_ + " [x] {y}\r\n"));
    EXPECT_THAT(key, HasSubstr("Description    REG_SZ    " + std::string(kDescription) + "\r\n"));
    EXPECT_THAT(key, HasSubstr("Start    REG_DWORD    0x3\r\n"));
    EXPECT_THAT(key, HasSubstr("Type    REG_DWORD    0x10\r\n"));
    EXPECT_THAT(key, HasSubstr("ErrorControl    REG_DWORD    0x1\r\n"));
    EXPECT_THAT(key, HasSubstr("ObjectName    REG_SZ    LocalSystem\r\n"));
    // Started on demand only: the install leaves it stopped.
    EXPECT_TRUE(runtime_starts(1, 1000).empty());

    ASSERT_EQ(uninstall(package), 0) << read_file(output());
    EXPECT_EQ(service_key(), "");
}

TEST_F(MsiServiceWineTest,
       AutomaticServiceIsStartedByInstallAndUpgradeAndStoppedAndRemovedAtUninstall) {
    const fs::path first = package("1.0.0", launcher_keys("auto"), "service = true\n");
    const fs::path second = package("1.1.0", launcher_keys("auto"), "service = true\n");
    ASSERT_EQ(install(first), 0) << read_file(output());
    EXPECT_THAT(service_key(), HasSubstr("Start    REG_DWORD    0x2\r\n"));

    // The service manager started the launcher as the service, and it
    // started the bundled runtime as the console launcher does.
    std::vector<json> lines = records(1);
    ASSERT_EQ(lines.size(), 1u);
    const std::string java = program_folder() + "\\jre\\bin\\java.exe";
    EXPECT_EQ(bytes_of(lines[0].value("module", "")), java);
    EXPECT_EQ(bytes_of(lines[0].value("command_line", "")),
              "\"" + java + "\" -jar \"" + program_folder() + "\\demo.exe\"");
    const std::uint32_t old_pid = lines[0].value("pid", 0u);
    EXPECT_FALSE(wait_for_end({old_pid}, 1000)) << "the service's runtime ended by itself";

    // The upgrade stops the old version's service (a Ctrl+C to its runtime)
    // and starts the new one's.
    ASSERT_EQ(install(second), 0) << read_file(output());
    lines = records(3);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].value("event", ""), "ctrl_c");
    EXPECT_EQ(lines[1].value("pid", 0u), old_pid);
    EXPECT_EQ(bytes_of(lines[2].value("module", "")), java);
    const std::uint32_t new_pid = lines[2].value("pid", 0u);
    EXPECT_TRUE(wait_for_end({old_pid}, 1000));
    EXPECT_EQ(display_version(), "1.1.0");

    // The uninstall stops the service in the same way and removes it; the
    // service's logs are all that stays.
    ASSERT_EQ(uninstall(second), 0) << read_file(output());
    lines = records(4);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3].value("event", ""), "ctrl_c");
    EXPECT_EQ(lines[3].value("pid", 0u), new_pid);
    EXPECT_TRUE(wait_for_end({new_pid}, 1000));
    EXPECT_EQ(service_key(), "");
    std::set<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(host_path(program_folder())))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"demo.err.log", "demo.out.log"}));
}

}  // namespace
}  // namespace rig
