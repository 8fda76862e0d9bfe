#!/usr/bin/env bash
# Installs everything the build and the tests need from Debian's packages.
# Idempotent, and silent when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  g++-mingw-w64-i686 g++-mingw-w64-x86-64
  googletest libgtest-dev libgmock-dev
  libtomlplusplus-dev libcli11-dev libpng-dev zlib1g-dev nlohmann-json3-dev libstb-dev libexpat1-dev
  libz-mingw-w64-dev
  dpkg-dev file
  nettle-dev wixl msitools
  default-jdk-headless
  wine wine32:i386 wine64 xvfb x11-utils x11-apps imagemagick
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  python3 python3-pefile python3-jsonschema python3-yaml pev time zip unzip
  osslsigncode openssl softhsm2 opensc libengine-pkcs11-openssl stress
  clang libclang-rt-14-dev
  maven libmaven-plugin-tools-java libmaven-compiler-plugin-java libmaven-resources-plugin-java
  libmaven-jar-plugin-java libsurefire-java libmaven-install-plugin-java
  libmaven-plugin-testing-java libmaven-invoker-plugin-java junit4
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  need_i386=1
else
  need_i386=0
fi
[ ${#missing[@]} -eq 0 ] && [ "$need_i386" = 0 ] && exit 0

sudo=""
[ "$(id -u)" = 0 ] || sudo="sudo"
echo "setup: installing ${missing[*]}" >&2
if [ "$need_i386" = 1 ]; then $sudo dpkg --add-architecture i386; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
