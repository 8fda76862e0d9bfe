// Runtime selection: the application's own runtime when its javaw.exe is
// there, else an installed runtime, by the listed search or the registry
// keys of old.
#pragma once

// The selection step, reading its entries through `config_module`: leaves in
// `runtime_home` a home folder and in `runtime_exe_path` its bin\javaw.exe,
// which existed when tested, and gives 1; or shows its message and gives 0. A relative CFG_RUNTIME_DIR is
// taken relative to the launcher's own folder.
int select_runtime();
