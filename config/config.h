// The configuration: entry ids, the reading operations, the number format
// of the decimal entries and the splash time-out's range.
#pragma once

#include "config/config_ids.h"
#include "config/decimal_entry.h"
#include "config/load_config.h"
#include "config/splash_timeout.h"
