#!/usr/bin/env bash
# Installs what the build, the tests, the demo and the benchmarks need, from Debian's
# packages. Safe to run again: it asks apt only for packages that are missing,
# unpacks Double Commander's Qt build only when build/doublecmd-qt lacks it, and
# builds the 32-bit Wine system only when it is not there.
#   scripts/setup.sh             the packages, then the 32-bit Wine system
#   scripts/setup.sh --packages  the packages alone (with the Qt build unpacked)
set -euo pipefail

packages=(
  cmake make g++ libgtest-dev zip unzip  # native build and unit tests; zip for make dist
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
  wine64 fonts-wine xvfb x11-utils       # running the 64-bit builds, windows on screen (with
                                         # the fonts its dialogs are drawn in)
  fuse-emulator-utils                    # tzxlist: an independent tape reader; listbasic
  zmakebas                               # BASIC text into programs: the viewer's listings go back
  clang libclang-rt-14-dev               # libFuzzer
  llvm                                   # llvm-profdata, llvm-cov: make coverage, make fuzz-coverage
  doublecmd-gtk openbox xdotool xclip    # a real host for the Linux builds, driven under Xvfb
  libqt5pas1                             # the Qt5 libraries of its Qt build (scripts/doublecmd-qt)
  libgtk2.0-dev pkg-config               # the viewer's Linux build draws in the host's GTK2
  python3 imagemagick                    # its test driver; pictures of its window (import)
  fuse-emulator-sdl opense-basic         # a Spectrum to load our tapes: FUSE, a free 48K ROM
  zmakebas                               # the BASIC programs it runs
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Double Commander's Qt build, unpacked beside the builds: its package conflicts
# with doublecmd-gtk. When it cannot be had, its tests skip themselves and say why.
"$(dirname "$0")/doublecmd-qt"

# The 32-bit Wine system that runs the 32-bit builds: built once per machine,
# outside the clone (scripts/x32/). `--packages` leaves it to the caller
# (scripts/build builds it beside the compilers' work).
[ "${1:-}" = --packages ] || "$(dirname "$0")/x32/setup"
