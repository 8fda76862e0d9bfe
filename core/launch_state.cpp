/*
 * Defines the one launch record, its reset and a by-reference accessor.
 */
#include "core/launch_state.h"

#include "core/text.h"

LaunchState g_state;

void reset_launch_state() {
    text::fill(&g_state, 0, sizeof g_state);
    // Must follow the fill, which wipes the title as well.
    text::copy(g_state.message_title, "corvanel");
}

// Kept out of line so that callers really work through the returned pointer; once inlined, the
// fields could be addressed absolutely again.
__attribute__((noinline)) LaunchState& launch_state() { return g_state; }
