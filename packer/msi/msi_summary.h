// The times in a package's summary information. wixl writes the time of the
// build there and offers no way to choose it, so a reproducible package has
// them set afterwards: the compound file is walked to the summary stream and
// its two FILETIME values are overwritten in place.
#pragma once

#include <cstdint>
#include <filesystem>

#include "packer/base/result.h"

namespace packer {

// A time in seconds since 1970 as a FILETIME (100 ns since 1601).
std::uint64_t filetime_of(std::uint64_t unix_seconds);

// Sets the creation and last-saved times of the package's summary
// information to `filetime`.
Status set_summary_times(const std::filesystem::path& package, std::uint64_t filetime);

}  // namespace packer
