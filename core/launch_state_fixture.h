// A test fixture over the fake platform: a fresh world and launch state per
// test, and read-backs of what a user would have seen. The whole launch on
// top of it is in launcher/launch_fixture.h.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/launch_state.h"
#include "platform/fake/fake.h"
#include "platform/fake/fake_ui.h"

class LaunchFixture : public ::testing::Test {
   protected:
    void SetUp() override {
        fake::reset();
        reset_launch_state();
    }

    // Every key and directory listing that was opened was closed again.
    void TearDown() override {
        EXPECT_TRUE(fake::registry().open_keys.empty()) << "a registry key was left open";
        EXPECT_TRUE(fake::files().open_finds.empty()) << "a directory listing was left open";
    }
};

// The message boxes shown, each as "[caption] text".
inline std::vector<std::string> boxes() {
    std::vector<std::string> out;
    for (const auto& box : fake::message_boxes().shown) {
        out.push_back("[" + box.caption + "] " + box.text);
    }
    return out;
}

// The ids of the configuration entries looked up, each with the module
// it went through ("lib1 111", "null 112").
inline std::vector<std::string> config_reads() {
    std::vector<std::string> out;
    for (const std::string& record : fake::calls_of("find_resource")) {
        // "find_resource <module> 10 <id> 0x400"
        std::string rest = record.substr(sizeof "find_resource");
        const size_t module_end = rest.find(' ');
        const std::string module = rest.substr(0, module_end);
        std::string after = rest.substr(module_end + 1);
        if (after.rfind("10 ", 0) != 0) continue;
        after = after.substr(3);
        out.push_back(module + " " + after.substr(0, after.find(' ')));
    }
    return out;
}

// The bundled runtime of the worked example: C:\Apps\jre.
inline void bundle_runtime(const std::string& home = "C:\\Apps\\jre", uint32_t size = 50000) {
    fake::files().add_file(home + "\\bin\\javaw.exe", size);
}

inline const fake::Child& only_child() {
    static const fake::Child none{};
    const auto& children = fake::process().children;
    EXPECT_EQ(children.size(), 1u);
    return children.empty() ? none : children.front();
}
