# What users download: every zip of make dist holds its pluginst.inf and both
# widths of the plug-in, stripped, carrying the project's version in their
# version resource and the inf; the debug information lies beside the zips, and
# the stripped files of the width under test still load and work.
set -euo pipefail
root=$SOURCE_DIR
work="$TEST_TMP/dist"
rm -rf "$work" && mkdir -p "$work"
version=$(sed -n 's/^project([a-z_]* VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
WIN32_BIN=$WIN32_BIN WIN64_BIN=$WIN64_BIN LINUX_BIN=$LINUX_BIN "$root/scripts/package" "$work/out"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The value of KEY in a version resource, from its script form.
resource_value() { sed -n "s/.*VALUE \"$2\", \"\(.*\)\".*/\1/p" <<<"$1"; }

check_dll() {  # dll arch(i686|x86_64) name-in-inf
  local dll=$1 arch=$2 name=$3 format resources
  format=$("$arch-w64-mingw32-objdump" -f "$dll" | sed -n 's/.*file format //p')
  case "$arch" in
    i686) [ "$format" = pei-i386 ] || fail "$name is $format, not a 32-bit DLL" ;;
    x86_64) [ "$format" = pei-x86-64 ] || fail "$name is $format, not a 64-bit DLL" ;;
  esac
  local sections
  sections=$("$arch-w64-mingw32-objdump" -h "$dll")
  grep -q '\.debug_' <<<"$sections" && fail "$name still carries debug sections"
  grep -q 'gnu_debuglink' <<<"$sections" || fail "$name does not name its debug file"
  [ -s "$work/out/debug/$name.debug" ] || fail "no debug file for $name beside the zips"
  resources=$("$arch-w64-mingw32-windres" -i "$dll" -O rc 2>/dev/null || true)
  [ "$(resource_value "$resources" FileVersion)" = "$version" ] || fail "$name: FileVersion is not $version"
  [ "$(resource_value "$resources" ProductVersion)" = "$version" ] || fail "$name: ProductVersion is not $version"
  [ "$(resource_value "$resources" OriginalFilename)" = "$name" ] || fail "$name: OriginalFilename differs"
  [ -n "$(resource_value "$resources" FileDescription)" ] || fail "$name: no description"
  echo "ok   $name: $format, $(stat -c %s "$dll") bytes, version $version"
}

zips=0
for zip in "$work"/out/*.zip; do
  zips=$((zips + 1))
  base=$(basename "$zip" .zip)
  unpacked="$work/unpacked/$base"
  mkdir -p "$unpacked"
  unzip -q "$zip" -d "$unpacked"
  inf="$unpacked/pluginst.inf"
  [ -f "$inf" ] || { fail "$base.zip has no pluginst.inf"; continue; }
  value() { tr -d '\r' < "$inf" | sed -n "s/^$1=//p"; }
  grep -q '^\[plugininstall\]' <(tr -d '\r' < "$inf") || fail "$base: no [plugininstall] section"
  [ "$(value version)" = "$version" ] || fail "$base: pluginst.inf version is '$(value version)', not $version"
  case "$(value type)" in wcx|wdx|wlx) ;; *) fail "$base: type '$(value type)'" ;; esac
  # Content and lister plug-ins are offered files by their detect strings.
  case "$(value type)" in wdx|wlx) ;; *) [ -n "$(value defaultextension)" ] || fail "$base: no defaultextension" ;; esac
  # Gostra opens .tzx too, but installs for .tap (the other is added by hand).
  [ "$base" != Gostra ] || [ "$(value defaultextension)" = tap ] || fail "Gostra: defaultextension is not tap"
  [ -n "$(value description)" ] || fail "$base: no description"
  file=$(value file); file64=$(value file64)
  for pair in "$file:i686" "$file64:x86_64"; do
    dll=${pair%%:*}
    if [ -n "$dll" ] && [ -f "$unpacked/$dll" ]; then check_dll "$unpacked/$dll" "${pair#*:}" "$dll"; else fail "$base: '$dll' missing"; fi
  done
  extra=$(cd "$unpacked" && ls | grep -vxF -e pluginst.inf -e "$file" -e "$file64" || true)
  [ -z "$extra" ] || fail "$base.zip holds more: $extra"
done
[ "$zips" -eq 5 ] || fail "expected 5 zips, found $zips"

# The stripped files of the width under test do their work.
host() { "$WIN_RUN" "$WIN_BIN/host.exe" "$@"; }
mkdir -p "$work/samples"
"$WIN_RUN" "$WIN_BIN/make_samples.exe" "$work/samples" >/dev/null
u="$work/unpacked"
host list "$u/Lumeck/Lumeck.wcx$DLL_SUFFIX" "$work/samples/three-disks.mbh" | grep -q '^ReadHeader: 10 (end)' || fail "stripped Lumeck does not list"
host list "$u/Parvel_wcx/Parvel.wcx$DLL_SUFFIX" "$work/samples/parvel-tree.mbd" | grep -q '^ReadHeader: 10 (end)' || fail "stripped Parvel does not list"
host list "$u/Gostra/Gostra.wcx$DLL_SUFFIX" "$work/samples/gostra-demo.tap" | grep -q '^ReadHeader: 10 (end)' || fail "stripped Gostra does not list"
host fields "$u/Parvel_wdx/Parvel.wdx$DLL_SUFFIX" "$work/samples/parvel-tree.mbd" | grep -q 'Format .*\[8 ' || fail "stripped Parvel.wdx gives no format"
mkdir -p "$work/tape"
host extract "$u/Gostra/Gostra.wcx$DLL_SUFFIX" "$work/samples/gostra-demo.tap" "$work/tape" >/dev/null
screen=$(ls "$work/tape" | grep -m1 'SCREEN' || true)
host view "$u/Vidok/Vidok.wlx$DLL_SUFFIX" "$work/tape/$screen" | grep -q '^ListLoad: shown' || fail "stripped Vidok shows no screen"
# The Linux zips (checked once, with the 64-bit run): the inf and the stripped
# library, which names its debug file.
linux_infs=()
[ "$DLL_SUFFIX" != 64 ] || linux_infs=("$root"/dist/*.inf)
for inf in "${linux_infs[@]}"; do
  name=$(basename "$inf" .inf)
  zip="$work/out/linux/$name-linux-x86_64.zip"
  file=$(sed -n "s/^file=//p" "$inf" | tr -d '\r')
  [ -e "$zip" ] || { fail "no $zip"; continue; }
  listed=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
  [ "$listed" = "$file pluginst.inf " ] || fail "$name-linux-x86_64.zip holds $listed"
  rm -rf "$work/linux-$name" && mkdir -p "$work/linux-$name" && (cd "$work/linux-$name" && unzip -q "$zip")
  library="$work/linux-$name/$file"
  header=$(readelf -h "$library")
  grep -q 'Class: *ELF64' <<<"$header" && grep -q 'Type: *DYN' <<<"$header" &&
    grep -q 'Machine: *Advanced Micro Devices X86-64' <<<"$header" || fail "$file is no x86-64 shared library"
  readelf -S "$library" | grep -q '\.debug_info' && fail "$file still carries debug information"
  readelf -S "$library" | grep -q 'gnu_debuglink' || fail "$file does not name its debug file"
  grep -q "^version=$version$" "$work/linux-$name/pluginst.inf" || fail "$name: the Linux inf has no version $version"
  grep -q '^file64=' "$work/linux-$name/pluginst.inf" && fail "$name: the Linux inf names a Windows file"
  echo "ok   $name-linux-x86_64.zip"
done
# The Linux viewer: exactly its .def file's names (and ExtensionInitialize), and
# nothing it needs beyond the C library and the GTK2 that its host has loaded.
if [ "$DLL_SUFFIX" = 64 ]; then
  library="$work/linux-Vidok/Vidok.wlx"
  expected=$( { grep -vE '^(LIBRARY|EXPORTS|;)|^\s*$' "$root/vidok_wlx/Vidok.def"; echo ExtensionInitialize; } | tr -d ' \t' | sort)
  [ "$(nm -D --defined-only "$library" | awk '{print $3}' | sort)" = "$expected" ] || fail "Vidok.wlx: exports differ"
  host_libraries='^(libc\.so\.6|libm\.so\.6|ld-linux-x86-64\.so\.2|libgtk-x11-2\.0\.so\.0|libgdk-x11-2\.0\.so\.0|libgdk_pixbuf-2\.0\.so\.0|libcairo\.so\.2|libpango-1\.0\.so\.0|libgobject-2\.0\.so\.0|libglib-2\.0\.so\.0)$'
  needed=$(readelf -d "$library" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p')
  extra=$(grep -vE "$host_libraries" <<<"$needed" || true)
  [ -z "$extra" ] || fail "Vidok.wlx needs $extra"
  echo "ok   Vidok.wlx needs $(echo $needed)"
fi
exit $failures
