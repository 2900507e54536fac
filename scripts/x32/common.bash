# The 32-bit test system, sourced by the scripts in scripts/x32/ and by
# scripts/wine32-run.
#
# This kernel runs no 32-bit code at all (no IA32 emulation, no 32-bit code
# segment), so neither 32-bit Wine nor Wine's WoW64 mode can start. The 32-bit
# builds run instead in a Debian chroot holding Debian's 32-bit Wine, every i386
# program in it executed by qemu-i386 (user-mode emulation), registered in a
# binfmt_misc instance private to a new user namespace (Linux 6.7 or later): the
# host's binfmt_misc, dpkg architectures and Wine are never touched, and nothing
# stays mounted once the command ends.
#
# The chroot lies outside any clone of the project, so that `git clean` and a
# fresh clone on the same machine reuse it; its folder is named after the
# recipe's version. Bump X32_RECIPE_VERSION whenever scripts/x32/setup or
# trapfix.c changes what goes into it: the next setup then builds the new one
# and removes the old.
X32_RECIPE_VERSION=1
X32_CACHE=${X32_CACHE:-/var/cache/zx-spectrum-plugins}
X32_DIR=$X32_CACHE/x32-v$X32_RECIPE_VERSION
X32_ROOT=$X32_DIR/root
X32_COMPLETE=$X32_DIR/complete   # written last: the chroot is whole

# Prints why the 32-bit system cannot run on this machine and succeeds; fails
# (prints nothing) when it can.
x32_cannot_run() {
  if ! command -v unshare >/dev/null; then
    echo "unshare (util-linux) is missing"
    return 0
  fi
  if ! unshare --user --map-root-user true 2>/dev/null; then
    echo "user namespaces are off (unshare --user fails; see user.max_user_namespaces" \
      "and kernel.unprivileged_userns_clone)"
    return 0
  fi
  local probe
  probe=$(mktemp -d)
  if ! unshare --user --map-root-user --mount --propagation private \
      mount -t binfmt_misc binfmt_misc "$probe" 2>/dev/null; then
    rmdir "$probe"
    echo "this kernel ($(uname -r)) gives a user namespace no binfmt_misc of its own (Linux 6.7 or later does)"
    return 0
  fi
  rmdir "$probe"
  return 1
}

# Prints why the 32-bit tier cannot run now (the machine, or the chroot not
# built) and succeeds; fails when it can run.
x32_unavailable() {
  x32_cannot_run && return 0
  if [ ! -e "$X32_COMPLETE" ]; then
    echo "the 32-bit Wine system is not built ($X32_DIR; scripts/x32/setup builds it)"
    return 0
  fi
  return 1
}

X32_SCRIPTS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# x32_run CMD...: runs CMD inside the chroot (scripts/x32/run).
x32_run() { "$X32_SCRIPTS/run" "$@"; }
