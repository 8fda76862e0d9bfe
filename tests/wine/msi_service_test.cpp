// The package of a service launcher (`[msi] service = true`) under Wine's
// msiexec and services.exe: the install registers the service as written
// (its key under HKLM\System\CurrentControlSet\Services, the launcher's
// path quoted and followed by the service marker), and the uninstall
// removes it, leaving no key.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/wine/msi_fixture.h"

namespace rig {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;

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

}  // namespace
}  // namespace rig
