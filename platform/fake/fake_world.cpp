/*
 * Holds the call log, the list of scripted faults and the last error in a single Core that the
 * functions here share. A faked operation calls enter first, which logs it, counts it and checks
 * the faults; if enter gives true, the operation can ask injected_error or injected_cut how to
 * fail. Those two answer for the latest injected failure, so they have to be read before another
 * one is injected. Faults stay in force until reset replaces the Core, while reset_call_log clears
 * the log and the counts but keeps them.
 */
#include "platform/fake/fake_world.h"

#include <cstdio>
#include <map>

namespace fake {

namespace {

// With `op` empty, `nth` counts over all operations; otherwise it counts the calls of that
// operation alone.
struct Fault {
    std::string op;  // empty: counts every call
    uint64_t nth;
    bool from_then_on;
    uint32_t error;
    bool cut = false;
};

struct Core {
    std::vector<std::string> log;
    std::map<std::string, uint64_t> per_op;
    std::vector<Fault> faults;
    std::vector<uint64_t> injected;
    uint32_t injected_error = kInjectedError;
    bool injected_cut = false;
    bool cut_taken = false;
    uint32_t last_error = 0;
    uintptr_t next_handle = 0x1000;
};

// Built on first use, so it is ready even for a call made during static initialisation.
Core& core() {
    static Core instance;
    return instance;
}

bool hits(const Fault& fault, uint64_t count) {
    return fault.from_then_on ? count >= fault.nth : count == fault.nth;
}

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

bool enter(const char* op, const std::string& detail) {
    Core& c = core();
    c.log.push_back(detail.empty() ? std::string(op) : std::string(op) + " " + detail);
    // The call is already in the log, so its number is 1-based: the first call after a reset gets
    // 1.
    const uint64_t total = c.log.size();
    const uint64_t of_op = ++c.per_op[op];
    // The first matching fault in the order they were set decides the error and the cut; later
    // ones are not looked at for this call.
    for (const Fault& fault : c.faults) {
        const bool counted_here = fault.op.empty() || fault.op == op;
        if (!counted_here) continue;
        if (hits(fault, fault.op.empty() ? total : of_op)) {
            c.injected.push_back(total);
            c.injected_error = fault.error;
            c.injected_cut = fault.cut;
            return true;
        }
    }
    return false;
}

const std::vector<std::string>& calls() { return core().log; }

// The trailing space in the prefix keeps apart operations whose names begin alike: "reg_open" does
// not pick up "reg_open_key ...".
std::vector<std::string> calls_of(const char* op) {
    const std::string prefix = std::string(op) + " ";
    std::vector<std::string> out;
    for (const std::string& record : core().log) {
        if (record == op || record.compare(0, prefix.size(), prefix) == 0) out.push_back(record);
    }
    return out;
}

void reset_call_log() {
    core().log.clear();
    core().per_op.clear();
    core().injected.clear();
}

uint64_t call_count() { return core().log.size(); }

const std::vector<uint64_t>& injected_calls() { return core().injected; }

void fail_call(uint64_t n, bool from_then_on, uint32_t error) {
    core().faults.push_back({"", n, from_then_on, error});
}

void fail_call_of(const char* op, uint64_t n, bool from_then_on, uint32_t error) {
    core().faults.push_back({op, n, from_then_on, error});
}

uint32_t injected_error() { return core().injected_error; }

void cut_call(uint64_t n) { core().faults.push_back({"", n, false, kInjectedError, true}); }

// Asking is what marks the cut as taken, so an operation without a short form must not call this.
bool injected_cut() {
    if (core().injected_cut) core().cut_taken = true;
    return core().injected_cut;
}

bool cut_taken() { return core().cut_taken; }

void set_last_error(uint32_t code) { core().last_error = code; }
uint32_t last_error() { return core().last_error; }

void* new_handle() {
    Core& c = core();
    void* handle = reinterpret_cast<void*>(c.next_handle);
    c.next_handle += 4;
    return handle;
}

std::string hex(uint64_t value) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(value));
    return buffer;
}

void reset() {
    // Handle numbers start again at 0x1000, so a handle kept from before a reset can equal a new
    // one.
    core() = Core{};
    reset_process();
    reset_resources();
    reset_files();
    reset_registry();
    reset_shell();
    reset_message_box();
    reset_ui();
    reset_console();
    reset_service();
    reset_display();
    reset_instance();
}

// Bytes compare as unsigned, so those above 127 sort after ASCII; when one text begins the other,
// the shorter comes first.
bool CaseLess::operator()(const std::string& left, const std::string& right) const {
    const size_t n = left.size() < right.size() ? left.size() : right.size();
    for (size_t i = 0; i < n; ++i) {
        const auto a = static_cast<unsigned char>(fold(left[i]));
        const auto b = static_cast<unsigned char>(fold(right[i]));
        if (a != b) return a < b;
    }
    return left.size() < right.size();
}

bool equal_nocase(const std::string& left, const std::string& right) {
    if (left.size() != right.size()) return false;
    for (size_t i = 0; i < left.size(); ++i) {
        if (fold(left[i]) != fold(right[i])) return false;
    }
    return true;
}

}  // namespace fake
