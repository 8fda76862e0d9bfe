#!/usr/bin/env bash
# Prints how many jobs a build or a test run may take on this machine: one
# per core, but no more than the memory free now holds at about 1 GiB a
# compiler (the packer's sources with their header-only libraries take
# that), so that a shared machine does not run out of memory.
set -euo pipefail
cores="$(nproc)"
free_kib="$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo)"
by_memory=$((free_kib / (1024 * 1024)))
[ "$by_memory" -lt "$cores" ] && cores="$by_memory"
[ "$cores" -lt 1 ] && cores=1
echo "$cores"
