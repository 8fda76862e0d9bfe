#include "runtime/private_copy.h"

#include "launcher/launch_state.h"
#include "launcher/text.h"

// Placeholder until the private copy is built: always the runtime's own
// executable. The home always has room for the suffix: the existence test
// formed the same path in a buffer of this size.
void prepare_runtime_exe(int32_t, const char*, int32_t, char* runtime_path) {
    text::append(runtime_path, kPathCapacity, "\\bin\\javaw.exe");
}

void release_private_copy_guard() {}
