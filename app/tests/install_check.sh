#!/bin/sh
# Installs the build to a temporary prefix and checks what a desktop meets:
# the desktop entry passes desktop-file-validate, the icon and the song
# files' types are in place, and the installed program (started through its
# link in bin/) converts the example song. The desktop-entry check is
# skipped (77) without desktop-file-utils.
# And the install's refusals, on a copy of the build's install scripts
# whose program folder is a folder of links to the build's (the build
# itself is left as it is): with a file or folder the program needs moved
# away, or in a file's place a folder, an empty file, a file over the
# start's read limit, random bytes or a program's or a library's first
# bytes only,
# `cmake --install` fails naming each one with why, ends with what mends
# each kind of fault it named (and no other advice), and installs nothing;
# with a copy rule that leaves files out, it fails naming them after the
# copy and makes no link in bin/.
#
#   install_check.sh <build folder> <source tree> <the start's read limit in bytes>
set -eu
build=$(cd "$1" && pwd)
src=$2
limit=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
prefix=$work/prefix
mkdir "$prefix"

if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  echo "FAIL: the install of the build failed"
  cat "$work/install.log"
  exit 1
fi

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

# The copy of the install scripts, with every path into the build folder
# turned into one into the copy.
mirror=$work/build
(cd "$build" && find . -name cmake_install.cmake) | while IFS= read -r script; do
  mkdir -p "$mirror/${script%/*}"
  awk -v from="$build/" -v to="$mirror/" '{
    out = ""
    while ((i = index($0, from)) > 0) { out = out substr($0, 1, i - 1) to; $0 = substr($0, i + length(from)) }
    print out $0 }' "$build/$script" >"$mirror/$script"
done
cp -as "$build/bin" "$mirror/bin"
mkdir "$work/aside"

# An install of the copy into a fresh prefix: its status and what it
# printed, every run of white space made one space (CMake wraps its
# messages).
install_mirror() {
  rm -rf "$work/p"
  status=0
  cmake --install "$mirror" --prefix "$work/p" >"$work/install.log" 2>&1 || status=$?
  said=$(tr -s ' \n' '  ' <"$work/install.log")
}

# What stands in an item's place -> the faults the install names, in the
# order of its list (programs and libraries, "ZR5_AT.ini", the default
# voices, the string tables, the menus) -> the kinds of fault whose advice
# ends its message. An item is moved away; with "dir:" a folder, "empty:"
# an empty file, "big:" a file one byte over the start's read limit (of no
# blocks), "noise:" 4096 random bytes or "cut:" the file's first 20000
# bytes stands in its place. The files of each chip mode's default voices
# stand for theirs.
mb=$((limit >> 20))
advice_of() {
  case $1 in
    missing) echo "Build the program (cmake --build) before installing it." ;;
    folder) echo "A build does not replace a folder that stands in a file's place, or a file in a folder's: remove it, then build the program (cmake --build)." ;;
    damaged) echo "A build does not remake a damaged file that is newer than its source: delete it, then build the program (cmake --build). One that comes back damaged is damaged in the source tree." ;;
    large) echo "The program reads such a file whole and takes at most $mb MB: delete it, then build the program (cmake --build) to put the project's own file in its place." ;;
  esac
}
while IFS='|' read -r items faults kinds; do
  items=$(echo $items)
  faults=$(echo $faults | sed "s/@MB@/$mb/g")
  advice=
  for kind in $kinds; do advice="$advice${advice:+ }$(advice_of "$kind")"; done
  for item in $items; do
    kind=${item%%:*}
    path=${item#*:}
    mv "$mirror/bin/$path" "$work/aside/$(echo "$path" | tr / _)"
    case $kind in
      dir) mkdir "$mirror/bin/$path" ;;
      empty) : >"$mirror/bin/$path" ;;
      big) truncate -s $((limit + 1)) "$mirror/bin/$path" ;;
      noise) head -c 4096 /dev/urandom >"$mirror/bin/$path" ;;
      cut) head -c 20000 "$work/aside/$(echo "$path" | tr / _)" >"$mirror/bin/$path" ;;
    esac
  done
  install_mirror
  for item in $items; do
    path=${item#*:}
    rm -rf "$mirror/bin/$path"
    mv "$work/aside/$(echo "$path" | tr / _)" "$mirror/bin/$path"
  done
  expected="the build folder $mirror/bin cannot serve the program, so nothing was installed: $faults"
  if [ "$status" -eq 0 ] || [ "${said#*"$expected"}" = "$said" ] || [ "${said#*"$advice"}" = "$said" ]; then
    echo "FAIL: with $items the install ended with $status and did not say: $expected ... $advice"
    cat "$work/install.log"
    exit 1
  fi
  for kind in missing folder damaged large; do
    case " $kinds " in *" $kind "*) continue ;; esac
    other=$(advice_of "$kind")
    if [ "${said#*"$other"}" != "$said" ]; then
      echo "FAIL: with $items the install advised what does not fit what it found: $other"
      cat "$work/install.log"
      exit 1
    fi
  done
  if [ -e "$work/p" ] && [ -n "$(ls -A "$work/p")" ]; then
    echo "FAIL: with $items the install failed but installed:"
    (cd "$work/p" && find . | head -20)
    exit 1
  fi
done <<'CASES'
strings                                          | strings/: it is missing                                | missing
strings/strings_en.txt                           | strings/strings_en.txt: it is missing                  | missing
strings/strings_zh_CN.txt                        | strings/strings_zh_CN.txt: it is missing               | missing
menus                                            | menus/: it is missing                                  | missing
menus/menus_en.txt                               | menus/menus_en.txt: it is missing                      | missing
menus/menus_zh_CN.txt                            | menus/menus_zh_CN.txt: it is missing                   | missing
DefaultVoice.dat                                 | DefaultVoice.dat: it is missing                        | missing
DefZR2FM.vzr                                     | DefZR2FM.vzr: it is missing                            | missing
DefZR3P_32.vz3                                   | DefZR3P_32.vz3: it is missing                          | missing
DefZR5_16.vz5                                    | DefZR5_16.vz5: it is missing                           | missing
ZR5_AT.ini                                       | ZR5_AT.ini: it is missing                              | missing
CnvZR5OrvaTunlet_SW.so                           | CnvZR5OrvaTunlet_SW.so: it is missing                  | missing
sonquill-window                                  | sonquill-window: it is missing                         | missing
dir:ZR5_AT.ini dir:strings/strings_en.txt        | ZR5_AT.ini: it is a folder strings/strings_en.txt: it is a folder | folder
dir:DefaultVoice.dat                             | DefaultVoice.dat: it is a folder                       | folder
empty:DefZR2FM.vzr                               | DefZR2FM.vzr: it is empty                              | damaged
empty:DefaultVoice.dat                           | DefaultVoice.dat: it is empty                          | damaged
empty:CnvZR3SMF.so                               | CnvZR3SMF.so: it is empty                              | damaged
empty:menus/menus_en.txt                         | menus/menus_en.txt: it is empty                        | damaged
big:DefZR5_32.vz5                                | DefZR5_32.vz5: it is larger than @MB@ MB               | large
big:strings/strings_zh_CN.txt                    | strings/strings_zh_CN.txt: it is larger than @MB@ MB   | large
noise:DefaultVoice.dat                           | DefaultVoice.dat: its file format is illegal (record   | damaged
cut:SqMidiSequencer.so                           | SqMidiSequencer.so: it is cut short                    | damaged
cut:sonquill-window                              | sonquill-window: it is cut short                       | damaged
noise:sonquill-window                            | sonquill-window: it is not a program this system can run | damaged
noise:SmfFold.so                                 | SmfFold.so: it is not a library this system can load   | damaged
dir:SmfFold.so empty:ZR5_AT.ini big:DefaultVoice.dat | SmfFold.so: it is a folder ZR5_AT.ini: it is empty DefaultVoice.dat: it is larger than @MB@ MB | folder damaged large
menus strings/strings_zh_CN.txt SmfFold.so DefZR2FM.vzr cut:SqMidiSequencer.so | SmfFold.so: it is missing SqMidiSequencer.so: it is cut short DefZR2FM.vzr: it is missing strings/strings_zh_CN.txt: it is missing menus/: it is missing | missing damaged
CASES
echo "an install whose build folder lacks a file or folder the program needs, or holds one the start would refuse, names each one with why and installs nothing"

# A copy rule that leaves two files out: the check after the copy names
# them, and the program gets no link.
copy_rule="TYPE DIRECTORY FILES \"$mirror/bin/\" USE_SOURCE_PERMISSIONS"
grep -qF "$copy_rule" "$mirror/app/cmake_install.cmake" ||
  { echo "FAIL: the install scripts hold no copy rule of the program folder"; exit 1; }
awk -v rule="$copy_rule" '{
    if ((i = index($0, rule)) > 0)
      $0 = substr($0, 1, i + length(rule) - 1) " PATTERN \"DefZR5_32.vz5\" EXCLUDE PATTERN \"menus_en.txt\" EXCLUDE" substr($0, i + length(rule))
    print }' "$mirror/app/cmake_install.cmake" >"$work/rules" && mv "$work/rules" "$mirror/app/cmake_install.cmake"
install_mirror
expected="the installed program folder $work/p/lib/sonquill cannot serve the program, so it was not linked in bin/: DefZR5_32.vz5: it is missing menus/menus_en.txt: it is missing The install rules left a file out or the copy failed."
if [ "$status" -eq 0 ] || [ "${said#*"$expected"}" = "$said" ]; then
  echo "FAIL: with a copy rule that leaves files out the install ended with $status and did not say: $expected"
  cat "$work/install.log"
  exit 1
fi
[ ! -e "$work/p/bin/sonquill" ] || { echo "FAIL: an install that left files out linked the program in bin/"; exit 1; }
echo "an install whose rules leave a needed file out names it and links no program"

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
