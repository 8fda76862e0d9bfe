// A package of a service launcher (`[msi] service = true`): the
// ServiceInstall and ServiceControl rows read back with msiinfo, the
// launcher's texts escaped in them, and every launcher that is no service
// refused before anything is written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "packer/msi/msi_test_support.h"

namespace packer {
namespace {

using ::testing::HasSubstr;
using namespace packer::testing;

// The console launcher of the fixture, packed as a service.
const std::string kServiceLauncher = kLauncherKeys + "console = true\nservice = true\n";

// The rows of a table below its three header lines; an export without
// them reads as no table at all.
std::string rows(const std::string& exported) {
    std::size_t at = 0;
    for (int line = 0; line < 3; ++line) {
        const std::size_t end = exported.find('\n', at);
        if (end == std::string::npos) return "<no header>";
        at = end + 1;
    }
    return exported.substr(at);
}

struct ServiceCase {
    const char* what;
    std::string service_keys;  // the launcher's service_* keys
    bool packed_earlier;       // given with msi.exe rather than packed by msi
    std::string install_row;
    std::string control_row;
};

class MsiServiceRows : public Msi, public ::testing::WithParamInterface<ServiceCase> {};

TEST_P(MsiServiceRows, RowsRegisterTheLauncherStartItAndStopAndRemoveItAtUninstall) {
    const std::string launcher = kServiceLauncher + GetParam().service_keys;
    if (GetParam().packed_earlier) {
        write_config("", launcher);
        ASSERT_EQ(corvanel({"wrap", "app.toml"}, dir_).status, 0);
        write_config(kMsiKeys + "exe = \"demo.exe\"\nservice = true\n", kNoJar);
    } else {
        write_config(kMsiKeys + "service = true\n", launcher);
    }
    RunResult built = msi();
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(rows(table("demo.msi", "ServiceInstall")), GetParam().install_row);
    EXPECT_EQ(rows(table("demo.msi", "ServiceControl")), GetParam().control_row);
    const std::string sequence = table("demo.msi", "InstallExecuteSequence");
    for (const char* action :
         {"StopServices", "DeleteServices", "InstallServices", "StartServices"})
        EXPECT_THAT(sequence, HasSubstr(std::string(action) + "\t")) << action;
}

// ServiceInstall: its key, the name, the display name, own process (16),
// the start type (2 with the system, 3 on demand), error control normal
// and vital (0x8001), no group, dependencies or account (LocalSystem),
// the arguments, the component, the description. ServiceControl: its key,
// the name, the events (1 start at install, 2 and 32 stop at install and
// uninstall, 128 remove at uninstall), no arguments, wait, the component.
const std::string kMark = "--run-as-service";
// An automatic service whose texts the installer would format unescaped.
const std::string kFormattedKeys =
    "service_name = \"demo-svc\"\nservice_display_name = \"Demo [x] {y}\"\n"
    "service_description = \"#42 [WindowsFolder] [~]\"\nservice_start = \"auto\"\n";
const std::string kFormattedRow =
    "Service\tdemo-svc\tDemo [\\[]x[\\]] [\\{]y[\\}]\t16\t2\t32769\t\t\t\t\t" + kMark +
    "\tLauncher\t#42 [\\[]WindowsFolder[\\]] [\\[]~[\\]]\n";
const std::string kAutomaticControl = "Service\tdemo-svc\t163\t\t1\tLauncher\n";
std::string service_case_name(std::size_t index) {
    static const char* const kNames[] = {"Automatic", "PackedEarlier", "OnDemand", "DefaultName"};
    return kNames[index];
}
INSTANTIATE_TEST_SUITE_P(
    Cases, MsiServiceRows,
    ::testing::Values(
        ServiceCase{"automatic with texts the installer would format", kFormattedKeys, false,
                    kFormattedRow, kAutomaticControl},
        ServiceCase{"the same launcher packed earlier", kFormattedKeys, true, kFormattedRow,
                    kAutomaticControl},
        ServiceCase{"on demand, not started, its name shown and no description",
                    "service_name = \"demo[1]\"\nservice_start = \"demand\"\n", false,
                    "Service\tdemo[\\[]1[\\]]\tdemo[\\[]1[\\]]\t16\t3\t32769\t\t\t\t\t" + kMark +
                        "\tLauncher\t\n",
                    "Service\tdemo[\\[]1[\\]]\t162\t\t1\tLauncher\n"},
        ServiceCase{"named after the launcher file", "", false,
                    "Service\tdemo\tdemo\t16\t2\t32769\t\t\t\t\t" + kMark + "\tLauncher\t\n",
                    "Service\tdemo\t163\t\t1\tLauncher\n"}),
    [](const ::testing::TestParamInfo<ServiceCase>& info) {
        return service_case_name(info.index);
    });

TEST_F(Msi, ServiceLauncherWithoutMsiServiceIsInstalledAsAProgramOnly) {
    write_config(kMsiKeys, kServiceLauncher + "service_name = \"demo-svc\"\n");
    RunResult built = msi();
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(rows(table("demo.msi", "ServiceInstall")), "");
    EXPECT_EQ(rows(table("demo.msi", "ServiceControl")), "");
}

// A service's launcher from the Start menu would run a second copy of the
// program beside the service: a shortcut only when asked for.
TEST_F(Msi, ServicePackageHasAShortcutOnlyWhenAskedFor) {
    struct Case {
        const char* msi_keys;
        bool shortcut;
    };
    for (const Case& c :
         {Case{"service = true\n", false}, Case{"service = true\nshortcut = true\n", true},
          Case{"service = false\n", true}}) {
        SCOPED_TRACE(c.msi_keys);
        write_config(kMsiKeys + c.msi_keys, kServiceLauncher + "service_name = \"demo-svc\"\n");
        RunResult built = msi();
        ASSERT_EQ(built.status, 0) << built.err;
        EXPECT_EQ(rows(table("demo.msi", "Shortcut")).empty(), !c.shortcut);
    }
}

// The package cannot set failure actions: a launcher that asks for them
// is packaged with a warning naming the way that sets them.
TEST_F(Msi, RestartOnFailureIsWarnedAboutAndThePackageBuilt) {
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart);
        write_config(kMsiKeys + "service = true\n",
                     kServiceLauncher + "service_name = \"demo-svc\"\n" +
                         (restart ? "restart_on_failure = true\n" : ""));
        RunResult built = msi();
        ASSERT_EQ(built.status, 0) << built.err;
        const std::string warning =
            "warning: demo.exe: restart_on_failure: the package registers the service without "
            "failure actions; --install registers it with them\n";
        EXPECT_EQ(built.err, restart ? warning : "");
        EXPECT_THAT(rows(table("demo.msi", "ServiceInstall")), HasSubstr("\tdemo-svc\t"));
    }
}

struct RefusedService {
    const char* what;
    std::vector<std::string> wrap;  // packs demo.exe first; empty: msi packs it
    std::string launcher;           // the launcher's keys
    const char* message;
};

class MsiRefusedService : public Msi, public ::testing::WithParamInterface<RefusedService> {};

TEST_P(MsiRefusedService, IsOneLineStatusTwoAndNothingWritten) {
    if (!GetParam().wrap.empty()) {
        write_config("", GetParam().launcher);
        std::vector<std::string> wrap = {"wrap", "app.toml"};
        wrap.insert(wrap.end(), GetParam().wrap.begin(), GetParam().wrap.end());
        RunResult packed = corvanel(wrap, dir_);
        ASSERT_EQ(packed.status, 0) << packed.err;
        write_config(kMsiKeys + "exe = \"demo.exe\"\nservice = true\n", kNoJar);
    } else {
        write_config(kMsiKeys + "service = true\n", GetParam().launcher);
    }
    expect_refused({}, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MsiRefusedService,
    ::testing::Values(
        RefusedService{"a launcher to pack that is no service",
                       {},
                       kLauncherKeys,
                       "demo.exe: msi.service: the launcher is not a service"},
        RefusedService{"a console launcher to pack that is no service",
                       {},
                       kLauncherKeys + "console = true\n",
                       "demo.exe: msi.service: the launcher is not a service"},
        RefusedService{"a launcher packed earlier that is no service",
                       {"--console"},
                       kLauncherKeys,
                       "demo.exe: msi.service: the launcher is not a service"},
        // The service entry written raw into a GUI launcher: it has no
        // service host, whatever its entries say.
        RefusedService{"a window launcher with a service entry",
                       {"--entry", "130=true"},
                       kLauncherKeys,
                       "demo.exe: msi.service: the launcher is not a service"},
        RefusedService{"a service entry that is off",
                       {"--entry", "130=false"},
                       kLauncherKeys + "console = true\n",
                       "demo.exe: msi.service: the launcher is not a service"},
        RefusedService{"a display name wixl would expand",
                       {},
                       kServiceLauncher + "service_name = \"svc\"\n"
                                          "service_display_name = \"Demo $(env.HOME)\"\n",
                       "service_display_name: holds a \"$\", which wixl's preprocessor drops"},
        RefusedService{"a service name wixl would expand",
                       {},
                       kServiceLauncher + "service_name = \"svc$1\"\n",
                       "service_name: holds a \"$\", which wixl's preprocessor drops"},
        RefusedService{"a description wixl would expand",
                       {},
                       kServiceLauncher + "service_name = \"svc\"\n"
                                          "service_description = \"costs $5\"\n",
                       "service_description: holds a \"$\", which wixl's preprocessor drops"}),
    [](const ::testing::TestParamInfo<RefusedService>& info) {
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

}  // namespace
}  // namespace packer
