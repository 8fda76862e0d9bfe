// A test fixture for whole launches against the fake platform: the fresh
// world of core/launch_state_fixture.h and a way to run the real process
// start.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/launch_state_fixture.h"
#include "launcher/process_start.h"
#include "platform/fake/fake.h"

// Runs the process start with this command line and gives the exit
// status it ended the process with.
inline uint32_t launch(const std::string& command_line = "\"C:\\Apps\\demo.exe\"") {
    fake::process().command_line = command_line;
    try {
        process_start();
    } catch (const fake::ProcessExit& exit) {
        return exit.status;
    }
    ADD_FAILURE() << "process_start returned";
    return 0xDEAD;
}
