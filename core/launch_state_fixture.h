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

// The first bytes of a runtime executable of this width, as far as the
// launcher reads them: the DOS header's pointer, the PE signature, the
// machine and the optional header's magic.
inline std::string pe_head(uint32_t bits) {
    std::string bytes(0x200, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = static_cast<char>(0x80);
    bytes.replace(0x80, 4, std::string("PE\0\0", 4));
    const uint16_t machine = bits == 64 ? 0x8664 : 0x14C;
    const uint16_t magic = bits == 64 ? 0x20B : 0x10B;
    bytes[0x84] = static_cast<char>(machine & 0xFF);
    bytes[0x85] = static_cast<char>(machine >> 8);
    bytes[0x98] = static_cast<char>(magic & 0xFF);
    bytes[0x99] = static_cast<char>(magic >> 8);
    return bytes;
}

// An installed runtime at `home`: bin\javaw.exe of that width (below the
// jre folder for a Java 8 kit) and, unless empty, a release file naming
// `version`.
inline void install_runtime(const std::string& home, uint32_t bits, const std::string& version,
                            bool java8_kit = false, uint32_t size = 50000) {
    const std::string runtime = java8_kit ? home + "\\jre" : home;
    fake::files().add_file(runtime + "\\bin\\javaw.exe", size).content = pe_head(bits);
    if (!version.empty()) {
        fake::files().add_file(home + "\\release").content =
            "IMPLEMENTOR=\"Vendor\"\nJAVA_VERSION=\"" + version + "\"\nOS_NAME=\"Windows\"\n";
    }
}

inline const fake::Child& only_child() {
    static const fake::Child none{};
    const auto& children = fake::process().children;
    EXPECT_EQ(children.size(), 1u);
    return children.empty() ? none : children.front();
}
