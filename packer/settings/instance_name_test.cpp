// The single instance's default name, from the output and the upgrade code.
#include "packer/settings/instance_name.h"

#include <gtest/gtest.h>

namespace packer {
namespace {

TEST(InstanceName, TheDefaultIsTheOutputsStemAndTheUpgradeCodeWhenKnown) {
    EXPECT_EQ(default_instance_name("My App", std::nullopt), "My App");
    EXPECT_EQ(default_instance_name("a.b", std::nullopt), "a.b");
    EXPECT_EQ(
        default_instance_name("viewer", std::string("{6f1c2a9e-4b7d-4c1e-9a3b-0d2e5f718293}")),
        "viewer-6F1C2A9E-4B7D-4C1E-9A3B-0D2E5F718293");
    EXPECT_EQ(default_instance_name("v", std::string("6f1c2a9e-4b7d-4c1e-9a3b-0d2e5f718293")),
              "v-6F1C2A9E-4B7D-4C1E-9A3B-0D2E5F718293");
    // Any name a file may have is a name the single instance takes.
    EXPECT_EQ(instance_name_problem(default_instance_name("\xe6\x97\xa5\xe6\x9c\xac", {})),
              std::nullopt);
}

}  // namespace
}  // namespace packer
