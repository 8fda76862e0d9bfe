// `msi --sign` writes no package that osslsigncode does not verify: a
// stand-in osslsigncode on PATH signs with the real one and then refuses the
// verification. The package, the launcher it holds and the folder stay as
// they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "packer/commands/sign_command.h"
#include "packer/msi/msi_test_support.h"
#include "packer/signing/signing_test_support.h"

namespace packer {
namespace {

using ::testing::HasSubstr;
using namespace packer::testing;

class MsiVerify : public SigningTest<Msi> {};

TEST_F(MsiVerify, APackageThatDoesNotVerifyIsNotWritten) {
    fs::create_directories(path("bin"));
    write_text(path("bin/osslsigncode"),
               "#!/bin/sh\n"
               "if [ \"$1\" = verify ]; then\n"
               "  echo 'Calculated message digest : 00  MISMATCH!!!'\n"
               "  echo 'Signature verification: failed'\n"
               "  exit 1\n"
               "fi\n"
               "exec /usr/bin/osslsigncode \"$@\"\n");
    chmod(path("bin/osslsigncode").string().c_str(), 0755);
    ASSERT_EQ(corvanel({"wrap", "app.toml"}, dir_).status, 0);
    write_config(with(kMsiKeys, "exe", "\"demo.exe\""), kNoJar);
    const Bytes launcher = read_file(path("demo.exe"));
    const std::set<std::string> before = listing();
    const std::string environment =
        "-u " + std::string(kPasswordVariable) +
        " TZ=UTC TMPDIR=" + shell_quote(path("tmp").string()) +
        " PATH=" + shell_quote(path("bin").string() + ":" + std::getenv("PATH"));
    RunResult failed =
        msi({"app.toml", "--sign", "--cert", cert_file("ec.pem"), "--key", cert_file("ec.key")},
            environment);
    EXPECT_EQ(failed.status, 2);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err,
              "demo.msi: the signed file does not verify: its digest does not match "
              "the file\n");
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(read_file(path("demo.exe")), launcher);
    EXPECT_TRUE(fs::is_empty(path("tmp")));
}

}  // namespace
}  // namespace packer
