// A real Java application end to end: the sample packed by the packer,
// started by the real launcher under Wine, run by the host's java through
// the bridge that stands in for javaw.exe.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/rig/host_process.h"
#include "tests/wine/launch_fixture.h"

namespace rig {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

class JavaTest : public LaunchTest {
   protected:
    // Packs the sample with its own settings file and these overrides.
    fs::path pack_sample(const std::vector<std::string>& settings = {},
                         const std::vector<std::string>& options = {}) {
        Pack pack;
        pack.options = options;
        pack.config = fs::path(CORVANEL_SOURCE_DIR) / "sample" / "corvanel.toml";
        pack.jar = sample_jar();
        pack.out = folder() / "hello.exe";
        pack.settings = settings;
        rig::pack(pack);
        install_bridge(folder() / "jre");
        return pack.out;
    }

    // The bridge's record once java has ended.
    json java_run() {
        auto records = bridge_records(1);
        return records.empty() ? json() : json::parse(records[0]);
    }

    // Starts `exe` as `exe a "b c"`, checks that the sample printed both
    // arguments, and gives the bridge's record (null when java did not end).
    json start_with_two_arguments(const fs::path& exe) {
        Report report = launch(exe, "a \"b c\"", win());
        EXPECT_TRUE(report.messages.empty());
        EXPECT_EQ(report.exit_status, 0u);
        json run = java_run();
        EXPECT_FALSE(run.is_null()) << "java did not end: " << read_file(report.output_file);
        if (!run.is_null()) {
            EXPECT_EQ(run["status"], 0);
        }
        std::string output = read_file(report.output_file);
        EXPECT_THAT(output, HasSubstr("Hello from a packed Java application.\n"));
        EXPECT_THAT(output, HasSubstr("args=2\narg[0]=a\narg[1]=b c\n"));
        return run;
    }
};

TEST_F(JavaTest, PackedSamplePrintsTheArgumentsTheUserTyped) {
    json run = start_with_two_arguments(pack_sample());
    ASSERT_FALSE(run.is_null());
    // java got the launcher's own file as the archive, in the host's form.
    ASSERT_GE(run["argv"].size(), 3u);
    EXPECT_EQ(run["argv"][1], "-jar");
}

TEST_F(JavaTest, WaitingLauncherEndsWithTheApplicationsStatus) {
    fs::path exe = pack_sample(
        {"wait_for_child=true", "runtime_options=-Ddemo.exit=7", "app_arguments=--from-launcher"});
    Report report = launch(exe, "x", win());
    EXPECT_TRUE(report.messages.empty());
    EXPECT_FALSE(report.timed_out);
    EXPECT_EQ(report.exit_status, 7u);

    json run = java_run();
    ASSERT_FALSE(run.is_null());
    EXPECT_EQ(run["status"], 7);
    EXPECT_THAT(read_file(report.output_file),
                HasSubstr("args=2\narg[0]=--from-launcher\narg[1]=x\n"));
}

// A signed launcher still finds its archive: osslsigncode's certificate
// table at the end is covered by the archive's comment.
TEST_F(JavaTest, SignedLauncherStartsTheApplication) {
    HostCommand make;
    make.argv = {"openssl",
                 "req",
                 "-x509",
                 "-newkey",
                 "ec",
                 "-pkeyopt",
                 "ec_paramgen_curve:P-256",
                 "-nodes",
                 "-keyout",
                 (folder() / "sign.key").string(),
                 "-out",
                 (folder() / "sign.pem").string(),
                 "-days",
                 "30",
                 "-subj",
                 "/CN=Corvanel Wine Test",
                 "-addext",
                 "extendedKeyUsage=codeSigning"};
    make.environment = host_environment();
    ASSERT_EQ(run_host(make, 60000).status, 0);
    fs::path exe = pack_sample({}, {"--sign", "--cert", (folder() / "sign.pem").string(), "--key",
                                    (folder() / "sign.key").string(), "--description", "Hello"});

    HostCommand verify;
    verify.argv = {"osslsigncode", "verify",  "-in",
                   exe.string(),   "-CAfile", (folder() / "sign.pem").string()};
    verify.environment = host_environment();
    ASSERT_EQ(run_host(verify, 60000).status, 0);

    start_with_two_arguments(exe);
}

}  // namespace
}  // namespace rig
