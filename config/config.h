// The configuration: entry ids, the two reading operations and the number
// format of the splash time-out.
#pragma once

#include "config/config_ids.h"
#include "config/load_config.h"
#include "config/splash_timeout.h"
