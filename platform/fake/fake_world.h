// The scripted fake platform for host tests: its core.
//
// Every fake operation first passes through one gateway, `fake::enter`,
// which appends a readable record of the call to the call log and decides
// whether this call fails. So a test can read back every call the logic
// made, and a sweep can make the Nth call fail, once or from then on, to
// prove every failure path.
//
// Each area (process, resources, files, registry, shell, message boxes,
// the rest of the user interface) keeps its own world state in its own
// file; a test sets that state directly and `fake::reset()` puts every
// area back to its empty world.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fake {

// The error code an injected failure leaves, unless the fault names one.
constexpr uint32_t kInjectedError = 31;  // ERROR_GEN_FAILURE

// Records `op` with `detail` ("find_resource lib1 10 111 0x400") and gives
// true when this call must fail. An operation that fails this way sets the
// last error (or gives the code, for the registry) to `injected_error()`.
bool enter(const char* op, const std::string& detail);

// The call log, one record per call, in order.
const std::vector<std::string>& calls();
// The records of one operation only ("reg_open_key ..." for "reg_open_key").
std::vector<std::string> calls_of(const char* op);
// The number of calls so far (all operations).
uint64_t call_count();
// Empties the call log and restarts the counting of calls (faults already
// set stay, counted from here), so a test can look at one step alone.
void reset_call_log();
// The numbers (1-based, counting all calls) of the calls that were failed.
const std::vector<uint64_t>& injected_calls();

// Fault injection. `n` is 1-based. With `from_then_on` the Nth call and
// every later one fail, else only the Nth.
void fail_call(uint64_t n, bool from_then_on = false, uint32_t error = kInjectedError);
// The same, counting only the calls of `op`.
void fail_call_of(const char* op, uint64_t n, bool from_then_on = false,
                  uint32_t error = kInjectedError);
// The error code of the last injected failure.
uint32_t injected_error();

// A short result instead of a plain failure at the Nth call (1-based, all
// calls counted), in the form the real operation gives one: a path cut to
// its buffer, a registry value without its NUL, a resource entry stored one
// byte short, a title cut, a copy that broke off half-way. `enter` still
// gives true for it, so an operation that has no short form simply fails.
void cut_call(uint64_t n);
// For an operation whose `enter` gave true: whether the fault asks for a
// short result. Noted, so that a sweep can tell which cuts took effect.
bool injected_cut();
// Whether an operation took a cut (called injected_cut on one) since reset.
bool cut_taken();

// The last error that get_last_error gives.
void set_last_error(uint32_t code);
uint32_t last_error();

// A fresh handle value, distinct from null, -1 and every earlier one.
void* new_handle();
// "0x1a" style text of a number, for records.
std::string hex(uint64_t value);

// Puts every area and the core back to the empty world.
void reset();

// The areas' own resets, which `reset()` calls. The user interface's lives
// with the fake user interface (fake_ui.cpp).
void reset_process();
void reset_resources();
void reset_files();
void reset_registry();
void reset_shell();
void reset_message_box();
void reset_ui();
void reset_console();
void reset_service();
void reset_display();
void reset_instance();

// Case-insensitive ordering of ASCII texts, as the platform compares file
// names, environment names and registry key names.
struct CaseLess {
    bool operator()(const std::string& left, const std::string& right) const;
};
bool equal_nocase(const std::string& left, const std::string& right);

}  // namespace fake
