// What `sign` holds a signed file to before it writes it: the packer's own
// reading of the file (its checksum, table and archive) and osslsigncode's
// verification. Stand-ins for osslsigncode on PATH damage the signed file or
// refuse to verify it; either way the signing fails with status 2, one line
// and no output, and the input is as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "packer/base/test_support.h"
#include "packer/commands/sign_command_test_support.h"
#include "packer/signing/signing_test_support.h"

namespace packer {
namespace {

using ::testing::HasSubstr;
using namespace packer::testing;
namespace fs = std::filesystem;

// A stand-in osslsigncode in bin/: `sign_after` runs after a successful real
// signing (with $out the signed file), `verify` in place of the real
// verification; the other commands go to the real tool.
void write_standin(const fs::path& bin, const std::string& sign_after, const std::string& verify) {
    fs::create_directories(bin);
    std::string script =
        "#!/bin/sh\n"
        "if [ \"$1\" = sign ]; then\n"
        "  /usr/bin/osslsigncode \"$@\" || exit $?\n"
        "  out=; previous=; for word; do [ \"$previous\" = -out ] && out=$word; previous=$word; "
        "done\n" +
        sign_after +
        "\n  exit 0\n"
        "fi\n";
    if (!verify.empty()) script += "if [ \"$1\" = verify ]; then\n" + verify + "\nfi\n";
    script += "exec /usr/bin/osslsigncode \"$@\"\n";
    write_text(bin / "osslsigncode", script);
    chmod((bin / "osslsigncode").string().c_str(), 0755);
}

// Flips the lowest bit of the image checksum of $out.
constexpr const char* kFlipChecksum =
    "  python3 -c 'import struct, sys\n"
    "p = sys.argv[1]; b = bytearray(open(p, \"rb\").read())\n"
    "b[struct.unpack_from(\"<I\", b, 0x3c)[0] + 24 + 64] ^= 1\n"
    "open(p, \"wb\").write(b)' \"$out\"";

// osslsigncode's report of a file whose digest does not match.
constexpr const char* kFailVerify =
    "  echo 'Calculated message digest : 00  MISMATCH!!!'\n"
    "  echo 'Signature verification: failed'\n"
    "  exit 1";

class SignVerify : public SignCommandTest {};

TEST_F(SignVerify, ASignedFileThatFailsACheckIsNotWritten) {
    const struct {
        const char* what;
        const char* sign_after;
        const char* verify;
        const char* message;
    } cases[] = {
        {"the checksum damaged after signing", kFlipChecksum, "",
         "app.exe: the signed file is wrong: the image checksum is 0x"},
        {"osslsigncode verify fails", "", kFailVerify,
         "app.exe: the signed file does not verify: its digest does not match the file\n"},
    };
    const fs::path input = packed();
    const Bytes unsigned_bytes = read_file(input);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_standin(path("bin"), c.sign_after, c.verify);
        for (const std::vector<std::string>& target :
             {std::vector<std::string>{}, std::vector<std::string>{"--out", "signed.exe"}}) {
            std::vector<std::string> arguments = {
                "sign", "app.exe", "--cert", cert_file("ec.pem"), "--key", cert_file("ec.key")};
            arguments.insert(arguments.end(), target.begin(), target.end());
            RunResult failed = packer(arguments, "", path("bin").string());
            EXPECT_EQ(failed.status, 2);
            EXPECT_EQ(failed.out, "");
            EXPECT_THAT(failed.err, HasSubstr(c.message));
            EXPECT_EQ(std::count(failed.err.begin(), failed.err.end(), '\n'), 1) << failed.err;
            EXPECT_EQ(read_file(input), unsigned_bytes);
            EXPECT_FALSE(fs::exists(path("signed.exe")));
            EXPECT_TRUE(fs::is_empty(path("tmp")));
        }
        // Nothing beside the input but the stand-in and the scratch folder.
        EXPECT_EQ(left_behind(),
                  (std::vector<std::string>{"app.exe", "bin", "bin/osslsigncode", "tmp"}));
    }
}

std::uint32_t optional_header(const Bytes& file) { return read_u32(file, 0x3c) + 24; }

// The certificate table holds one entry, padded to 8 bytes: a table that
// runs a whole 8 bytes past its entry holds something else too. The file is
// otherwise kept sound: the archive's comment grows with the table and the
// checksum is 0 (none).
TEST_F(SignVerify, ACertificateTableLongerThanItsEntryIsNamed) {
    packed();
    ASSERT_EQ(packer({"sign", "app.exe", "--cert", cert_file("ec.pem"), "--key",
                      cert_file("ec.key"), "--out", "good.exe"})
                  .status,
              0);
    const Bytes good = read_file(path("good.exe"));
    for (const std::uint32_t more : {0u, 8u, 16u}) {
        SCOPED_TRACE(more);
        Bytes file = good;
        const std::uint32_t directory = optional_header(file) + 128;
        const std::uint32_t table = read_u32(file, directory);
        write_u32(file, directory + 4, read_u32(file, directory + 4) + more);
        file.insert(file.end(), more, 0);
        std::size_t record = table - 22;
        while (read_u32(file, record) != 0x06054b50) --record;
        write_u16(file, record + 20,
                  static_cast<std::uint16_t>(read_u16(file, record + 20) + more));
        write_u32(file, optional_header(file) + 64, 0);
        write_file(path("longer.exe"), file);
        RunResult checked = corvanel({"check", "longer.exe"}, path(""));
        if (more == 0) {
            EXPECT_EQ(checked.status, 0) << checked.err;
        } else {
            EXPECT_EQ(checked.status, 1);
            EXPECT_EQ(checked.err, "longer.exe: the certificate table (" +
                                       std::to_string(read_u32(file, directory + 4)) +
                                       " bytes at " + std::to_string(table) +
                                       ") does not hold one PKCS#7 signature\n");
        }
    }
}

}  // namespace
}  // namespace packer
