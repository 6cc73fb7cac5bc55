#!/bin/sh
# Installs the build to a temporary prefix and checks what a desktop meets:
# the desktop entry passes desktop-file-validate, the icon and the song
# files' types are in place, and the installed program (started through its
# link in bin/) converts the example song. The desktop-entry check is
# skipped (77) without desktop-file-utils.
set -eu
build=$1
src=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT INT TERM

cmake --install "$build" --prefix "$prefix" >/dev/null

entry=$prefix/share/applications/sonquill.desktop
[ -f "$entry" ] || { echo "FAIL: no desktop entry installed"; exit 1; }
[ -f "$prefix/share/icons/hicolor/scalable/apps/sonquill.svg" ] || { echo "FAIL: no icon installed"; exit 1; }
for ext in z3n z5n zr1 mmf tnf mld; do
  grep -q "pattern=\"\*\.$ext\"" "$prefix/share/mime/packages/sonquill.xml" || { echo "FAIL: no type for .$ext"; exit 1; }
done
for f in sonquill strings/strings_en.txt strings/strings_zh_CN.txt menus/menus_en.txt ZR5_AT.ini \
         AT_Manual_e.pdf AT_Manual_c.pdf CnvZR5OrvaTunlet_SW.so; do
  [ -e "$prefix/lib/sonquill/$f" ] || { echo "FAIL: $f is not in the program folder"; exit 1; }
done
[ -L "$prefix/bin/sonquill" ] || { echo "FAIL: no program link in bin/"; exit 1; }

# The installed program, through its link, converts the example song.
config=$prefix/config
mkdir -p "$config" "$prefix/out"
cp -R "$src/examples/profile/." "$config/"
status=0
XDG_CONFIG_HOME="$config" XDG_RUNTIME_DIR="$config" QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
  "$prefix/bin/sonquill" "$src/examples/song.mid" "OUTPUT:$prefix/out/song.tnf" >"$prefix/run.log" 2>&1 || status=$?
if [ "$status" -ne 0 ] || [ ! -s "$prefix/out/song.tnf" ]; then
  echo "FAIL: the installed program did not convert the example song (status $status)"
  cat "$prefix/run.log"
  exit 1
fi
echo "the installed program converted the example song"

# The types read as the desktop reads them.
if command -v update-mime-database >/dev/null 2>&1; then
  update-mime-database "$prefix/share/mime" >/dev/null 2>&1 || { echo "FAIL: update-mime-database refuses the types"; exit 1; }
  for type in z3n z5n zr1 orva orva-tunlet melody; do
    grep -q "application/x-sonquill-$type:" "$prefix/share/mime/globs2" || { echo "FAIL: no glob for $type"; exit 1; }
  done
  echo "the song files' types are readable"
fi

if ! command -v desktop-file-validate >/dev/null 2>&1; then
  echo "SKIP: desktop-file-validate is not installed (Debian package desktop-file-utils)"
  exit 77
fi
desktop-file-validate "$entry" || { echo "FAIL: desktop-file-validate refuses the entry"; exit 1; }
echo "the desktop entry is valid"
