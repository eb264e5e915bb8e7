#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a user gets there:
# the programs, the manual pages and, with the window, the desktop entry, the
# file type of games and the icons, read the way a desktop reads them.
# Usage: install_test.sh CMAKE BUILD-FOLDER VERSION with-window|without-window GAME
set -euo pipefail
cmake=$1 build=$2 version=$3 window=$4 game=$5

prefix=$(mktemp -d "${TMPDIR:-/tmp}/tessaly-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

icon_sizes=(16 24 32 48 64 128 256)
programs=(rkptool)
pages=(rkptool)
expected=(share/doc/tessaly/README.md share/doc/tessaly/listing-format.md share/doc/tessaly/notes-format.md)
if [[ $window == with-window ]]; then
  programs+=(tessaly)
  pages+=(tessaly)
  expected+=(share/applications/tessaly.desktop share/mime/packages/tessaly.xml)
  for size in "${icon_sizes[@]}"; do expected+=("share/icons/hicolor/${size}x${size}/apps/tessaly.png"); done
fi
for program in "${programs[@]}"; do expected+=("bin/$program"); done
for page in "${pages[@]}"; do expected+=("share/man/man1/$page.1.gz"); done
for file in "${expected[@]}"; do
  [[ -f $prefix/$file ]] || fail "$file is not installed"
done

# Only the programs go into bin: a test or a build tool there would be a fault.
installed_programs=$(ls "$prefix/bin" | sort | tr '\n' ' ')
wanted_programs=$(printf '%s\n' "${programs[@]}" | sort | tr '\n' ' ')
[[ $installed_programs == "$wanted_programs" ]] || fail "bin holds '$installed_programs', not '$wanted_programs'"
for program in "${programs[@]}"; do
  [[ -x $prefix/bin/$program ]] || fail "bin/$program is not executable"
done

version_text=$("$prefix/bin/rkptool" --version 2>&1) || fail "the installed rkptool --version failed"
[[ $version_text == "rkptool $version" ]] || fail "rkptool --version says '$version_text', not 'rkptool $version'"

for page in "${pages[@]}"; do
  file=$prefix/share/man/man1/$page.1.gz
  [[ -f $file ]] || continue
  text=$(zcat "$file") || { fail "$page.1.gz is not gzip data"; continue; }
  [[ $text != *@PROJECT_VERSION@* ]] || fail "$page.1 still holds the version placeholder"
  [[ $text == *".TH ${page^^} 1 "*"\"Tessaly $version\""* ]] ||
    fail "$page.1 does not name $page(1) and version $version"
  warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>&1 >/dev/null) || fail "man cannot show $page.1"
  [[ -z $warnings ]] || fail "man warns about $page.1: $warnings"
done

if [[ $window == with-window ]]; then
  entry=$prefix/share/applications/tessaly.desktop
  issues=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate refuses tessaly.desktop"
  [[ -z $issues ]] || fail "desktop-file-validate: $issues"
  key() { sed -n "s/^$1=//p" "$entry"; }

  # Opening a game from a file manager runs the Exec line with %f replaced by
  # the file: that must be the installed program with the game as its one argument.
  exec_line=$(key Exec)
  [[ $exec_line == "tessaly %f" ]] || fail "Exec is '$exec_line', not 'tessaly %f'"
  read -r -a words <<<"${exec_line//%f/$game}"
  [[ ${#words[@]} == 2 && -x $prefix/bin/${words[0]} && ${words[1]} == "$game" ]] ||
    fail "the desktop entry would run '${words[*]}', not 'tessaly $game'"
  [[ $(key Categories) == *Development\;* ]] || fail "Categories '$(key Categories)' lacks Development"

  # The entry's file type is the one the MIME package defines for *.rkp, as
  # the desktop's own database tool compiles it.
  mime_type=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$prefix/share/mime/packages/tessaly.xml")
  [[ -n $mime_type ]] || fail "tessaly.xml defines no MIME type"
  [[ ";$(key MimeType)" == *";$mime_type;"* ]] || fail "MimeType '$(key MimeType)' lacks $mime_type"
  # The tool warns when the folder is not one the desktop searches; here it is.
  mime_issues=$(XDG_DATA_DIRS=$prefix/share update-mime-database "$prefix/share/mime" 2>&1) ||
    fail "update-mime-database failed: $mime_issues"
  [[ -z $mime_issues ]] || fail "update-mime-database: $mime_issues"
  grep -qx "[0-9]*:$mime_type:\*\.rkp" "$prefix/share/mime/globs2" ||
    fail "the MIME database does not give *.rkp the type $mime_type"

  # Each icon is an RGBA PNG of its theme size, under the name Icon= gives.
  icon=$(key Icon)
  for size in "${icon_sizes[@]}"; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png
    [[ -f $png ]] || { fail "no ${size}x${size} icon named '$icon'"; continue; }
    read -r -a ihdr <<<"$(od -An -tu1 -N26 "$png" | tr -s ' \n' ' ')"
    signature="${ihdr[*]:0:8}"
    width=$(( (ihdr[16] << 24) | (ihdr[17] << 16) | (ihdr[18] << 8) | ihdr[19] ))
    height=$(( (ihdr[20] << 24) | (ihdr[21] << 16) | (ihdr[22] << 8) | ihdr[23] ))
    [[ $signature == "137 80 78 71 13 10 26 10" ]] || fail "$png is not a PNG"
    [[ $width == "$size" && $height == "$size" ]] || fail "$png is $width x $height, not $size x $size"
    [[ ${ihdr[25]} == 6 ]] || fail "$png is not RGBA"
  done
fi

if ((failures)); then
  echo "$failures problems in the installed tree" >&2
  exit 1
fi
echo "The installed tree is complete ($window)."
