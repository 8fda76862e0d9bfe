// Small neutral types shared by every platform area. Logic code includes
// these headers only; it never sees <windows.h>.
#pragma once

#include <stdint.h>

namespace platform {

// Opaque handles. Both "null" and the failure value -1 mean "no handle" where
// the operation's comment says so.
using ModuleHandle = void*;
using ResourceHandle = void*;
using ResourceDataHandle = void*;
using ImageHandle = void*;
using ProcessHandle = void*;
using ThreadHandle = void*;
using FindHandle = void*;
using FileHandle = void*;
using KeyHandle = void*;
using WindowHandle = void*;

// The value a failed start leaves in a process handle, and the failed
// directory search gives.
inline ProcessHandle const kInvalidHandle = reinterpret_cast<void*>(static_cast<intptr_t>(-1));

// Windows error codes the logic names.
enum : uint32_t {
    kErrorSuccess = 0,
    kErrorFileNotFound = 2,
    kErrorPathNotFound = 3,
    kErrorAccessDenied = 5,
    kErrorNoMoreFiles = 18,
    kErrorAlreadyExists = 183,
    kErrorMoreData = 234,
    kErrorNoMoreItems = 259,
};

}  // namespace platform
