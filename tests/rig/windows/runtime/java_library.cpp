// A second library of the stand-in runtime's bin folder, java.dll, which the
// stand-in loads after its start by bare name, as a runtime loads its
// libraries while it runs. It tells the file it was loaded from.
#include <windows.h>

#include "tests/rig/windows/runtime/standin_library.h"

extern "C" {

STANDIN_EXPORT unsigned java_library_path(char* buffer, unsigned capacity) {
    return module_path_of(reinterpret_cast<const void*>(&java_library_path), buffer, capacity);
}

}  // extern "C"
