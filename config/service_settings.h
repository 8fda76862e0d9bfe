// The service host's numbers: the accepted range of each number entry and
// the value the launcher takes when the entry is missing (the installer
// takes the same).
#pragma once

#include <stdint.h>

enum : int32_t {
    kStopTimeoutMin = 1,
    kStopTimeoutMax = 600,
    kStopTimeoutDefault = 15,
    kRestartDelayMin = 1,
    kRestartDelayMax = 3600,
    kRestartDelayDefault = 60,
    kRestartsPerDayMin = 1,
    kRestartsPerDayMax = 10,
    kRestartsPerDayDefault = 3,
    // The failure count goes back to zero after a day without failures.
    kFailureResetSeconds = 86400,
};

// service_start: "auto" starts with the system, "demand" when asked.
#define SERVICE_START_AUTO "auto"
#define SERVICE_START_DEMAND "demand"

// The first argument the service manager starts a service file with: the
// image path is the file's full path in quotes and this, whether the file
// registered itself (--install) or an installer package did.
#define SERVICE_MARKER "--run-as-service"
