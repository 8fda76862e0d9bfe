// The launcher image as the loader sees it: a packed file of each flavour
// loaded away from its preferred address, as address space randomisation
// loads it, gets every base relocation applied (the build moves them into
// the end of .text after the link).
#include <string>

#include "tests/rig/rig.h"

namespace rig {
namespace {

class ImageTest : public WineTest {};

TEST_F(ImageTest, PackedFilesOfBothFlavoursAreRelocatedWhenLoadedElsewhere) {
    fs::copy_file(windows_program("relocation_check"), folder() / "relocation_check.exe");
    for (const bool console : {false, true}) {
        SCOPED_TRACE(console ? "console" : "gui");
        Pack pack;
        pack.out = folder() / (console ? "tool.exe" : "demo.exe");
        pack.console = console;
        rig::pack(pack);

        Start start;
        start.application = win("relocation_check.exe");
        start.command_line = "relocation_check.exe \"" + windows_path(pack.out) + "\"";
        start.streams = true;
        Report result = run(start);
        ASSERT_TRUE(result.started) << result.error;
        EXPECT_EQ(result.exit_status, 0u) << result.standard_output << result.standard_error;
        EXPECT_NE(result.standard_output.find("\"moved\":true"), std::string::npos)
            << result.standard_output;
        EXPECT_NE(result.standard_output.find("\"wrong\":0,"), std::string::npos)
            << result.standard_output;
    }
}

}  // namespace
}  // namespace rig
