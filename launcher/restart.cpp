/*
 * Matches an ended child's status against the packed code and counts restarts in the shared launch
 * state, which carries the count between calls.
 */
#include "launcher/restart.h"

#include "config/config.h"
#include "config/restart_range.h"
#include "core/decision_log.h"
#include "core/launch_state.h"
#include "core/messages.h"
#include "core/show_error.h"

namespace {

// A decimal entry through the main module, or `missing` without one.
int32_t read_decimal(int32_t id, int32_t missing) {
    char digits[kFlagCapacity];
    if (read_config_entry(nullptr, id, digits, sizeof digits) != ConfigRead::found) return missing;
    return parse_decimal_entry(digits);
}

}  // namespace

int restart_asked(uint32_t* status) {
    LaunchState& state = launch_state();
    if (!state.wait_for_child || *status == 0) return 0;
    const int32_t code = read_decimal(CFG_RESTART_EXIT_CODE, 0);
    // A missing entry reads as 0, below the minimum of 2, so it never matches.
    if (code < kRestartExitCodeMin || code > kRestartExitCodeMax ||
        *status != static_cast<uint32_t>(code))
        return 0;
    int32_t limit = read_decimal(CFG_RESTART_LIMIT, kRestartLimitDefault);
    // Checked while still signed: -1 cast first would become a huge limit.
    if (limit < kRestartLimitMin || limit > kRestartLimitMax) limit = kRestartLimitDefault;
    // With a limit of 2, counts 0 and 1 pass; the third request stops here.
    if (state.restarts >= static_cast<uint32_t>(limit)) {
        show_error(kRestartLimitMessage);
        *status = 1;
        return 0;
    }
    ++state.restarts;
    log_line_number("restart ", state.restarts);
    return 1;
}
