#!/bin/sh
# The files the install requires of the program folder are all a batch run
# needs: a folder that holds only them converts the example song in every
# chip mode, with every choice of default voices and in both languages, as
# the whole build folder does (status 0, the same song file, the same
# output). A file the program comes to need later that the install does not
# require makes a run here fail, write another file or say another thing.
#
#   needed_files_check.sh <program folder> <source tree> <needed name>...
set -eu
bin=$(cd "$1" && pwd)
src=$2
shift 2
# Beside the program folder, so that its files can be hard links.
work=$(mktemp -d "${bin%/*}/needed-files.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

folder=$work/folder
for name in "$@"; do
  mkdir -p "$folder/$(dirname "$name")"
  ln "$bin/$name" "$folder/$name" 2>/dev/null || cp -p "$bin/$name" "$folder/$name"
done

# A batch run of the program of folder $1, its results kept as $2.*: the
# case's profile and installation (the folder's own without a class: an
# empty SONQUILL_INI is none).
run() {
  rm -rf "$work/config" "$work/out"
  mkdir -p "$work/config/Sonquill" "$work/out"
  printf '[Setting]\nATMode=%s\nOutputType=1\nZR-3_ModeSetting=%s\n' "$mode" "$setting" \
    >"$work/config/Sonquill/Tavrin.ini"
  ini=
  if [ "$class" != - ]; then
    ini=$work/installation.ini
    printf '[Setting]\nZRMode=5\nContentsClass=%s\nMakerID=1\nGV=0\n' "$class" >"$ini"
  fi
  status=0
  (cd "$work" && env -u SONQUILL_BIN_DIR SONQUILL_INI="$ini" SONQUILL_LANG="$language" \
    XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/config" QT_QPA_PLATFORM=offscreen \
    ASAN_OPTIONS=detect_leaks=0 "$1/sonquill" "$src/examples/song.mid" "OUTPUT:$work/out/song.$kind" \
    >"$work/$2.out" 2>"$work/$2.err" </dev/null) || status=$?
  echo "$status" >"$work/$2.status"
  if [ -f "$work/out/song.$kind" ]; then mv "$work/out/song.$kind" "$work/$2.song"; else : >"$work/$2.song"; fi
}

# chip mode (ATMode), contents class, ZR-3_ModeSetting, language, output
while read -r mode class setting language kind; do
  case="chip mode $mode, contents class $class, mode setting $setting, $language, .$kind"
  run "$bin" whole
  run "$folder" needed
  if [ "$(cat "$work/whole.status")" -ne 0 ] || [ ! -s "$work/whole.song" ]; then
    echo "FAIL: the build folder's own program does not convert the song ($case): status $(cat "$work/whole.status")"
    cat "$work/whole.err"
    exit 1
  fi
  for part in status song out err; do
    if ! cmp -s "$work/whole.$part" "$work/needed.$part"; then
      echo "FAIL: a folder of only the files the install requires runs otherwise than the build folder ($case): its $part differs"
      diff "$work/whole.$part" "$work/needed.$part" 2>/dev/null | head -20 || true
      exit 1
    fi
  done
done <<'CASES'
1 2 0 zh_CN mmf
2 2 0 en mmf
3 2 0 en mid
3 4 1 zh_CN tnf
5 - 0 en tnf
5 2 1 en mid
CASES
echo "a folder of only the files the install requires converts as the build folder does"
