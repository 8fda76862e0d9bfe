#!/usr/bin/env bash
# Builds the Maven plugin in maven-plugin/ and runs its unit and integration
# tests against a build's packer, offline from Debian's Maven repository.
#   scripts/maven_plugin.sh [BUILD_DIR]     (default: build)
# Maven's local repository and output go under BUILD_DIR (maven-repo/,
# maven-plugin/).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
packer="$build/bin/corvanel"
[ -x "$packer" ] || { echo "maven_plugin: no packer at $packer (build first)" >&2; exit 1; }

# The plugin requires the packer version it carries as its own version.
cmake_version="$(sed -n 's/^project(corvanel VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
pom_version="$(sed -n '0,/<version>/s:.*<version>\(.*\)</version>.*:\1:p' "$root/maven-plugin/pom.xml")"
if [ "$cmake_version" != "$pom_version" ]; then
  echo "maven_plugin: maven-plugin/pom.xml has version $pom_version, CMakeLists.txt $cmake_version" >&2
  exit 1
fi

# A fresh output folder every run (Debian has no clean plugin).
rm -rf "$build/maven-plugin"
# From the plugin's folder, so that Maven reads its .mvn/maven.config.
cd "$root/maven-plugin"
exec mvn --batch-mode --no-transfer-progress \
  -Dmaven.repo.local="$build/maven-repo" \
  -Dcorvanel.maven.target="$build/maven-plugin" \
  -Dcorvanel.test.packer="$packer" \
  -Dcorvanel.test.packer.dir="$build/bin" \
  verify
