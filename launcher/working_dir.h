// The folder the application starts in.
#pragma once

// Settles `working_dir` from CFG_WORKING_DIR (117), read through
// `config_module`: "launcher" is the launcher's own folder, "keep" leaves
// the folder the launcher was started in, anything else names the folder
// (its variables replaced when `expand_variables` is on), which must exist.
// A file without the entry follows CFG_CHANGE_DIR (109): on is "launcher",
// off is "keep". 1, or 0 after its message.
int settle_working_dir();
