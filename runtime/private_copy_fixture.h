// The runtime home and the private copy's paths that the private copy's
// tests share, with the copy step as prepare_launch runs it.
#pragma once

#include <cstdint>
#include <string>

#include "core/launch_state.h"
#include "core/text.h"
#include "runtime/private_copy.h"
#include "runtime/runtime_exe.h"

namespace private_copy_fixture {

inline const std::string kHome = "C:\\Java\\jre";
inline const std::string kJavaw = kHome + "\\bin\\javaw.exe";
inline const std::string kFolder = kHome + "\\corvanel-tmp";
inline const std::string kCopy = kFolder + "\\demo.exe";
inline const std::string kBin = kHome + "\\bin";
constexpr uint32_t kJavawSize = 4096;

// Runs the copy step for the launcher `launcher_path` on `home` with the
// flag `private_copy`; gives the runtime executable path it leaves.
inline std::string prepare(int32_t private_copy, const std::string& launcher_path,
                           const std::string& home) {
    text::copy(g_state.launcher_path, launcher_path.c_str());
    g_state.last_backslash = static_cast<int32_t>(launcher_path.find_last_of('\\'));
    // As the selection leaves them: the home and its executable.
    text::copy(g_state.runtime_home, home.c_str());
    text::copy(g_state.runtime_exe_path, home.c_str());
    append_runtime_exe(g_state.runtime_exe_path);
    g_state.private_copy = private_copy;
    // The copy whole, before any child: the proof awaited at once.
    begin_private_copy();
    if (private_copy_awaited() && !await_private_copy()) remake_private_copy();
    return g_state.runtime_exe_path;
}

}  // namespace private_copy_fixture
