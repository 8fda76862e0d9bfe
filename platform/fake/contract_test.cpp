// The platform contract (platform/contract/platform_cases.h) against the
// scripted fake: the same table the Wine tests run against the Win32 layer
// (tests/rig/windows/platform_contract.cpp), so the fake answers as the system does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/contract/platform_cases.h"
#include "platform/contract/run_case.h"
#include "platform/fake/fake.h"

namespace {

const std::string kRoot = "C:\\Contract";

// The contract's world in the fake, the guard on its file in use taken
// through the platform operation, as the Windows program takes it.
platform::FileHandle lay_out_world() {
    fake::reset();
    fake::files().add_folder(kRoot);
    for (const char* folder : contract::kWorldFolders)
        fake::files().add_folder(kRoot + "\\" + folder);
    for (const contract::WorldFile& file : contract::kWorldFiles) {
        fake::Entry& entry = fake::files().add_file(
            kRoot + "\\" + file.path, static_cast<uint32_t>(std::strlen(file.content)));
        entry.content = file.content;
        entry.read_only = file.read_only;
    }
    for (const char* subkey : contract::kWorldSubkeys) {
        fake::registry().add_key(std::string(contract::kKeyRoot) + "\\" + subkey);
    }
    fake::registry().set_string(std::string(contract::kKeyRoot) + "\\" + contract::kValueKey,
                                contract::kValueName, contract::kValueText);
    return platform::open_file_guard((kRoot + "\\" + contract::kGuardedFile).c_str());
}

TEST(PlatformContract, TheFakeGivesWhatTheSystemGivesInEveryCase) {
    platform::FileHandle guard = lay_out_world();
    ASSERT_NE(guard, nullptr);
    for (const contract::Case& c : contract::kCases) {
        EXPECT_EQ(contract::run_case(c, kRoot), contract::expected(c)) << c.name;
    }
    EXPECT_TRUE(platform::close_handle(guard));
}

}  // namespace
