// The launcher's one process-wide record. It starts zeroed but for the
// default message title and is written in phase order.
#pragma once

#include "config/capacities.h"
#include "platform/files.h"
#include "platform/types.h"

enum RuntimeKind : int32_t {
    RUNTIME_NONE = 0,
    RUNTIME_JRE = 1,
    RUNTIME_JDK = 2,
};

struct LaunchState {
    // The numbers and handles first, then the texts: code that reads many
    // fields through launch_state() reaches each number with a one-byte
    // offset.
    int32_t last_backslash{};
    platform::ModuleHandle config_module{};
    int32_t private_copy{};
    // The packed options, arguments and working folder name variables.
    int32_t expand_variables{};
    platform::ProcessHandle child_process{};
    // The error code of a failed start (existence test or CreateProcessA).
    uint32_t start_error{};
    RuntimeKind runtime_kind{};
    platform::FileStatus runtime_exe_status{};
    // Open on a fresh or reused private copy until the child has started
    // from it, so that no other launcher's clean-up can delete it first.
    platform::FileHandle private_copy_guard{};
    // The decision log (core/decision_log.h), null when none is written.
    platform::FileHandle log_file{};
    int32_t wait_for_child{};
    int32_t splash_visible{};
    int32_t splash_timeout_error{};
    int32_t splash_hand_over{};  // close when the runtime's splash shows
    int32_t splash_countdown{};
    platform::WindowHandle splash_window{};
    uintptr_t splash_timer_id{};  // 0 when no timer runs
    uint32_t child_exit_status{};
    // The restarts the application has asked for in this launch
    // (launcher/restart.h).
    uint32_t restarts{};
    // The single instance's identity while this launch holds it (the first
    // instance), else null.
    void* instance_mutex{};

    // "corvanel" once reset_launch_state has run: the process start runs it
    // first, so that the record itself stays all zero in the image.
    char message_title[kTitleCapacity]{};
    char launcher_path[kPathCapacity]{};
    char working_dir[kPathCapacity]{};
    char runtime_args[kRuntimeArgsCapacity]{};
    // The options file's arguments (launcher/options_file.h).
    char file_options[kRuntimeArgsCapacity]{};
    // The selected runtime's home folder; the executable to start is in
    // `runtime_exe_path`.
    char runtime_home[kPathCapacity]{};
    char min_version[kVersionCapacity]{};
    char max_version[kVersionCapacity]{};
    char best_version[kVersionCapacity]{};
    char window_text[kTitleCapacity]{};
    // The selected home's bin\javaw.exe (bin\java.exe for the console), or
    // the private copy made from it.
    char runtime_exe_path[kPathCapacity]{};
    // The folder of the single instance's requests, named to the first
    // instance's application; empty otherwise.
    char instance_folder[kPathCapacity]{};
};

extern LaunchState g_state;

// Puts the record back into its process-start form (host tests run many
// launches in one process).
void reset_launch_state();

// The record, for code that reads many of its fields: through one pointer
// each field is an offset from a register rather than an absolute address,
// which takes a relocation of its own.
LaunchState& launch_state();
