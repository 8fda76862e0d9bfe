// Runs one case of the platform contract (platform_cases.h) through the
// platform/ operations and describes the outcome, the same way for the fake
// and for the Win32 layer.
#pragma once

#include <stdint.h>

#include <string>

#include "platform/contract/platform_cases.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace contract {

// "result 0 error 2 value 5", leaving out what the case does not look at.
inline std::string describe(const Case& c, int32_t result, uint32_t error, uint32_t value) {
    // The case's kAny markers choose the fields, never the actual values, so the expected and the
    // actual text leave out the same parts and can be compared as plain strings.
    std::string text = "result " + std::to_string(result);
    // Relies on the order of the Op enumerators: an operation declared before reg_open counts as a
    // file operation, one from reg_open on as a registry operation.
    const bool file_op = c.op < Op::reg_open;  // the registry gives its code as the result
    // For a file operation 0 means failure, and only then is the last error worth comparing; after
    // a success it is left out even when the case names one.
    if (file_op && result == 0 && c.error != kAny) text += " error " + std::to_string(error);
    if (c.value != kAny) text += " value " + std::to_string(value);
    return text;
}

inline std::string expected(const Case& c) { return describe(c, c.result, c.error, c.value); }

// Runs `c` with paths below `root` (a full path without a trailing
// separator); gives its outcome in the form expected() gives.
inline std::string run_case(const Case& c, const std::string& root) {
    const std::string path = c.path[0] == '\0' ? root : root + "\\" + c.path;
    const std::string other = root + "\\" + c.other;
    const std::string key =
        c.path[0] == '\0' ? std::string(kKeyRoot) : std::string(kKeyRoot) + "\\" + c.path;
    int32_t result = 0;
    uint32_t value = 0;
    switch (c.op) {
        case Op::attributes: {
            value = platform::get_file_attributes(path.c_str());
            result = value != platform::kInvalidFileAttributes;
            break;
        }
        case Op::status: {
            platform::FileStatus status{};
            result = platform::file_status_query(path.c_str(), &status) != 0;
            value = status.size;
            break;
        }
        case Op::find_first: {
            platform::FindData data{};
            platform::FindHandle find = platform::find_first_file(path.c_str(), &data);
            result = find != nullptr;
            value = data.size;
            if (find != nullptr) platform::find_close(find);
            break;
        }
        case Op::create_directory:
            result = platform::create_directory(path.c_str()) != 0;
            break;
        case Op::delete_file:
            result = platform::delete_file(path.c_str()) != 0;
            break;
        case Op::copy_file:
            result =
                platform::copy_file(path.c_str(), other.c_str(), static_cast<int>(c.number)) != 0;
            break;
        case Op::open_guard: {
            platform::FileHandle guard = platform::open_file_guard(path.c_str());
            result = guard != nullptr;
            if (guard != nullptr) platform::close_handle(guard);
            break;
        }
        case Op::set_current_dir:
            result = platform::set_current_directory(path.c_str()) != 0;
            break;
        case Op::move_file:
            result = platform::move_file(path.c_str(), other.c_str()) != 0;
            break;
        case Op::write_whole_file:
            result = platform::write_whole_file(path.c_str(), "written", c.number) != 0;
            break;
        case Op::reg_open: {
            platform::KeyHandle handle = nullptr;
            result = platform::reg_open_key(platform::kLocalMachine, key.c_str(), c.number, &handle);
            if (result == 0) platform::reg_close_key(handle);
            return describe(c, result, 0, 0);
        }
        case Op::reg_query:
        case Op::reg_query_enumerate_only: {
            const uint32_t access =
                c.op == Op::reg_query ? platform::kKeyQueryValue : platform::kKeyEnumerateSubKeys;
            platform::KeyHandle handle = nullptr;
            const int32_t opened =
                platform::reg_open_key(platform::kLocalMachine, key.c_str(), access, &handle);
            if (opened != 0) return "the key cannot be opened: " + std::to_string(opened);
            uint8_t data[64] = {};
            uint32_t type = 0;
            value = c.number;
            result = platform::reg_query_value(handle, c.other, &type, data, &value);
            platform::reg_close_key(handle);
            return describe(c, result, 0, value);
        }
        case Op::reg_enum:
        case Op::reg_enum_small: {
            platform::KeyHandle handle = nullptr;
            const int32_t opened = platform::reg_open_key(platform::kLocalMachine, 
                key.c_str(), platform::kKeyEnumerateSubKeys, &handle);
            if (opened != 0) return "the key cannot be opened: " + std::to_string(opened);
            char name[64] = {};
            value = c.op == Op::reg_enum ? sizeof name : c.number;
            result =
                platform::reg_enum_key(handle, c.op == Op::reg_enum ? c.number : 0, name, &value);
            platform::reg_close_key(handle);
            return describe(c, result, 0, value);
        }
    }
    const uint32_t error = result == 0 ? platform::get_last_error() : 0;
    return describe(c, result, error, value);
}

}  // namespace contract
