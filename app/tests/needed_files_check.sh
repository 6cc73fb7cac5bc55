#!/bin/sh
# The files the install requires of the program folder are all a batch run
# needs: a folder that holds only them converts the example song in every
# chip mode, with every choice of default voices and in both languages, as
# the whole build folder does (status 0, the same song file, the same
# output). A file the program comes to need later that the install does not
# require makes a run here fail, write another file or say another thing.
#
# And the install judges a default voice file as the start does: with a
# damaged copy of one in that folder, the start of its chip mode refuses
# it (naming it in its box and on its step line) exactly when the
# install's judgement (app/needed_files.cmake) names it, so that the two
# cannot come to judge apart. So it judges the MIDI ports' module, which a
# window start loads where the machine has a sequencer (made to seem there
# by the library <sequencer stand-in>, loaded before the program), and the
# windowed program, which a run without "OUTPUT:" starts.
#
#   needed_files_check.sh <program folder> <source tree> <read limit> <sequencer stand-in> <needed name>...
set -eu
bin=$(cd "$1" && pwd)
src=$2
limit=$3
preload=$4
shift 4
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

# Byte `at` of file $1 (0..255).
byte_at() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' '; }
# Writes the byte value $3 at `at` $2 of file $1.
put_byte() { printf "\\$(printf %o "$3")" | dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null; }

# chip mode, contents class, mode setting, the file, its damage:
#   cut N (the last N bytes away), keep N (the first N bytes only), add N
#   (N zero bytes after), again (the file twice over), noise (4096 random
#   bytes), zeros (4096 zero bytes), set AT VALUE (one byte), flip AT BITS
#   (one byte's bits)
# Each gives, for the start and for the judgement alike, "refused" or
# "taken".
while read -r mode class setting file damage at value expected; do
  case="$file, $damage${at:+ $at}${value:+ $value}"
  copy=$folder/$file
  rm -f "$copy"
  cp "$bin/$file" "$copy"
  size=$(wc -c <"$copy")
  case $damage in
    cut) head -c $((size - at)) "$bin/$file" >"$copy" ;;
    keep) head -c "$at" "$bin/$file" >"$copy" ;;
    again) cat "$bin/$file" >>"$copy" ;;
    add) head -c "$at" /dev/zero >>"$copy" ;;
    noise) head -c 4096 /dev/urandom >"$copy" ;;
    zeros) head -c 4096 /dev/zero >"$copy" ;;
    set) put_byte "$copy" "$at" "$value" ;;
    flip) put_byte "$copy" "$at" $(($(byte_at "$copy" "$at") ^ value)) ;;
  esac
  language=en kind=mmf
  run "$folder" damaged
  box=0 step=0
  grep -q "The default voice file \"$copy\" can not be used" "$work/damaged.err" && box=1
  grep -q "did not load: $copy\$" "$work/damaged.err" && step=1
  case $box$step in
    11) started=refused ;;
    00) started=taken ;;
    *) echo "FAIL: $case: the start named the file in its box ($box) or on its step line ($step), not in both"
       cat "$work/damaged.err"
       exit 1 ;;
  esac
  judged=taken
  cmake -DFOLDER="$folder" -DREAD_LIMIT="$limit" -DREAD="$file" -P "$src/app/needed_files.cmake" \
    >"$work/judged.out" 2>&1 || judged=refused
  rm -f "$copy"
  ln "$bin/$file" "$copy" 2>/dev/null || cp -p "$bin/$file" "$copy"
  if [ "$started" != "$expected" ] || [ "$judged" != "$expected" ]; then
    echo "FAIL: $case: the start's verdict is \"$started\", the install's \"$judged\"; both should be \"$expected\""
    cat "$work/damaged.err" "$work/judged.out"
    exit 1
  fi
done <<'CASES'
1 2 0 DefaultVoice.dat noise - - refused
1 2 0 DefaultVoice.dat cut 1 - refused
1 2 0 DefaultVoice.dat add 1 - refused
1 2 0 DefaultVoice.dat zeros - - taken
1 2 0 DefaultVoice.dat set 161 200 refused
1 2 0 DefaultVoice.dat set 114 65 refused
1 2 0 DefaultVoice.dat set 113 65 refused
1 2 0 DefaultVoice.dat set 124 128 refused
1 2 0 DefaultVoice.dat set 127 244 refused
1 2 0 DefaultVoice.dat flip 115 32 refused
1 2 0 DefaultVoice.dat flip 119 128 refused
1 2 0 DefaultVoice.dat set 0 77 taken
1 2 0 DefaultVoice.dat flip 116 255 taken
2 2 0 DefZR2FM.vzr cut 1 - refused
2 2 0 DefZR2FM.vzr add 4 - taken
2 2 0 DefZR2FM.vzr again - - taken
2 2 0 DefZR2FM.vzr flip 7 1 refused
2 2 0 DefZR2FM.vzr set 0 88 refused
3 2 0 DefZR3_16.vz3 keep 7 - refused
3 2 0 DefZR3_16.vz3 keep 100 - refused
3 2 0 DefZR3_16.vz3 set 0 88 refused
3 2 0 DefZR3_16.vz3 again - - refused
3 2 0 DefZR3_16.vz3 cut 1 - taken
3 2 0 DefZR3_16.vz3 add 3 - taken
5 - 0 DefZR5_16.vz5 keep 7 - refused
5 - 0 DefZR5_16.vz5 cut 1 - refused
5 - 0 DefZR5_16.vz5 add 3 - refused
5 - 0 DefZR5_16.vz5 again - - refused
5 - 0 DefZR5_16.vz5 add 8 - taken
CASES
echo "the start and the install refuse the same damaged default voice files"

# A window start of the folder's program on a machine with a sequencer, in
# English, over an installation of contents class 1: a start that takes the
# MIDI ports' module goes on to the sound device of chip mode 5, which
# contents class 1 runs and this build has not, and ends there (status 1);
# one that refuses it ends at once (status 4).
printf '[Setting]\nZRMode=5\nContentsClass=1\nMakerID=1\n' >"$work/class1.ini"
window() {
  rm -rf "$work/config" "$work/runtime"
  mkdir -p "$work/config" "$work/runtime"
  chmod 700 "$work/runtime"
  cp -R "$src/examples/profile/." "$work/config/"
  status=0
  (cd "$work" && env -u SONQUILL_BIN_DIR SONQUILL_INI="$work/class1.ini" SONQUILL_LANG=en \
    XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen \
    LD_PRELOAD="$preload" ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 "$folder/sonquill-window" \
    >"$work/window.out" 2>"$work/window.err" </dev/null) || status=$?
}

# The module's damage (as above, and: empty, folder, missing, program (the
# program in its place), none) | the install's reason | the start's reason
# (the same, but for a missing file, which the start says as the system
# does); "-": taken. The loader never maps a module the start refuses: a
# start that lets a cut-short one through dies of a bus error.
module=SqMidiSequencer.so
copy=$folder/$module
while IFS='|' read -r damage judged_reason started_reason; do
  damage=$(echo $damage)
  judged_reason=$(echo $judged_reason)
  started_reason=$(echo $started_reason)
  rm -rf "$copy"
  set -- $damage
  case $1 in
    keep) head -c "$2" "$bin/$module" >"$copy" ;;
    cut) head -c $(($(wc -c <"$bin/$module") - $2)) "$bin/$module" >"$copy" ;;
    add) cp "$bin/$module" "$copy" && head -c "$2" /dev/zero >>"$copy" ;;
    set) cp "$bin/$module" "$copy" && put_byte "$copy" "$2" "$3" ;;
    noise) head -c 4096 /dev/urandom >"$copy" ;;
    empty) : >"$copy" ;;
    folder) mkdir "$copy" ;;
    missing) ;;
    program) cp "$bin/sonquill" "$copy" ;;
    none) cp "$bin/$module" "$copy" ;;
  esac
  window
  judged=-
  cmake -DFOLDER="$folder" -DREAD_LIMIT="$limit" "-DPROGRAMS=sonquill;$module" -P "$src/app/needed_files.cmake" \
    >"$work/judged.out" 2>&1 || judged=$(sed -n "s/^$module: //p" "$work/judged.out")
  rm -rf "$copy"
  ln "$bin/$module" "$copy" 2>/dev/null || cp -p "$bin/$module" "$copy"
  if [ "$started_reason" = - ]; then
    expected_status=1
    expected="sonquill: Exit application. - Unexpected problem is occurred.
sonquill: start-up failed: the sound device of chip mode 5 did not open"
  else
    expected_status=4
    expected="sonquill: Can not open application. - The MIDI ports' module \"$copy\" can not be loaded: $started_reason."
  fi
  if [ "$status" -ne "$expected_status" ] || [ "$(cat "$work/window.err")" != "$expected" ]; then
    echo "FAIL: the module $damage: the window start ended with status $status (not $expected_status), saying otherwise than:"
    echo "$expected"
    echo "--- it said:"
    cat "$work/window.err"
    exit 1
  fi
  if [ "$judged" != "$judged_reason" ]; then
    echo "FAIL: the module $damage: the install judged \"$judged\", not \"$judged_reason\" as the start did"
    cat "$work/judged.out"
    exit 1
  fi
done <<'CASES'
keep 20000    | it is cut short                          | it is cut short
keep 64       | it is cut short                          | it is cut short
keep 300      | it is cut short                          | it is cut short
keep 40       | it is cut short                          | it is cut short
keep 10       | it is cut short                          | it is cut short
cut 1         | it is cut short                          | it is cut short
set 54 64     | its headers are damaged                  | its headers are damaged
program       | it is not a library this system can load | it is not a library this system can load
noise         | it is not a library this system can load | it is not a library this system can load
empty         | it is empty                              | it is empty
folder        | it is a folder                           | it is a folder
missing       | it is missing                            | No such file or directory
add 8         | -                                        | -
none          | -                                        | -
CASES
echo "the start and the install refuse the same damaged MIDI ports' modules, for the same reasons"

# A run without "OUTPUT:" of the folder's program, which starts the windowed
# program beside it, in English, over an installation of chip mode ZR-3: a
# windowed program that runs refuses that installation in its box (status
# 4); one that the program refuses to start is named on one line with its
# reason (status 4). The system never runs a program the start refuses: a
# start that lets a cut-short one through dies of a fault (status 139).
printf '[Setting]\nZRMode=3\nContentsClass=4\nMakerID=1\n' >"$work/zr3.ini"
program=sonquill-window
copy=$folder/$program
while IFS='|' read -r damage judged_reason started_reason; do
  damage=$(echo $damage)
  judged_reason=$(echo $judged_reason)
  started_reason=$(echo $started_reason)
  rm -rf "$copy"
  set -- $damage
  case $1 in
    keep) head -c "$2" "$bin/$program" >"$copy" ;;
    cut) head -c $(($(wc -c <"$bin/$program") - $2)) "$bin/$program" >"$copy" ;;
    set) cp "$bin/$program" "$copy" && put_byte "$copy" "$2" "$3" ;;
    noise) head -c 4096 /dev/urandom >"$copy" ;;
    library) cp "$bin/SmfFold.so" "$copy" ;;
    empty) : >"$copy" ;;
    folder) mkdir "$copy" ;;
    missing) ;;
    none) cp "$bin/$program" "$copy" ;;
  esac
  [ ! -f "$copy" ] || chmod +x "$copy"
  rm -rf "$work/config" "$work/runtime"
  mkdir -p "$work/config" "$work/runtime"
  chmod 700 "$work/runtime"
  status=0
  (cd "$work" && env -u SONQUILL_BIN_DIR SONQUILL_INI="$work/zr3.ini" SONQUILL_LANG=en XDG_CONFIG_HOME="$work/config" \
    XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$folder/sonquill" \
    "$src/examples/song.mid" >"$work/window.out" 2>"$work/window.err" </dev/null) || status=$?
  judged=-
  cmake -DFOLDER="$folder" -DREAD_LIMIT="$limit" "-DPROGRAMS=sonquill;$program" -P "$src/app/needed_files.cmake" \
    >"$work/judged.out" 2>&1 || judged=$(sed -n "s/^$program: //p" "$work/judged.out")
  rm -rf "$copy"
  ln "$bin/$program" "$copy" 2>/dev/null || cp -p "$bin/$program" "$copy"
  if [ "$started_reason" = - ]; then
    expected="sonquill: Can not open application. - ZR5_AT.ini(initial) \"$work/zr3.ini\" has no ZRMode of 5."
  else
    expected="sonquill: the window program \"$copy\" can not be started: $started_reason"
  fi
  if [ "$status" -ne 4 ] || [ "$(cat "$work/window.err")" != "$expected" ]; then
    echo "FAIL: the windowed program $damage: the run ended with status $status (not 4), saying otherwise than:"
    echo "$expected"
    echo "--- it said:"
    cat "$work/window.err"
    exit 1
  fi
  if [ "$judged" != "$judged_reason" ]; then
    echo "FAIL: the windowed program $damage: the install judged \"$judged\", not \"$judged_reason\" as the start did"
    cat "$work/judged.out"
    exit 1
  fi
done <<'CASES'
keep 20000    | it is cut short                          | it is cut short
keep 64       | it is cut short                          | it is cut short
keep 800      | it is cut short                          | it is cut short
cut 1         | it is cut short                          | it is cut short
set 54 64     | its headers are damaged                  | its headers are damaged
library       | it is not a program this system can run  | it is not a program this system can run
noise         | it is not a program this system can run  | it is not a program this system can run
empty         | it is empty                              | it is empty
folder        | it is a folder                           | Is a directory
missing       | it is missing                            | No such file or directory
none          | -                                        | -
CASES
echo "the start and the install refuse the same damaged windowed programs, for the same reasons"
