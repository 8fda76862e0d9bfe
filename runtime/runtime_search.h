// The runtime search that CFG_RUNTIME_SEARCH lists: JAVA_HOME, the registry
// keys of every common installer, PATH.
#pragma once

// `sources` lists java_home, registry and path in the order to try, split
// by commas, each told by its first letter. Bounds and versions are numbers
// (config/version_number.h); CFG_RUNTIME_BITS (115), a decimal entry, admits
// that width alone when it is 32 or 64. On success the home (<home>, or
// <home>\jre for a Java 8 kit) is in `runtime_home` and it gives 1. A bound
// that is no version finds nothing.
int find_listed_runtime(const char* sources);
