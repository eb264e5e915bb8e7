#!/usr/bin/env bash
# Times rkptool on the largest game the format holds (16 MiB) against tools
# that handle input of the same size, all in one run on the same machine:
#
#   rkptool disasm GAME -o /dev/null   vs  xxd GAME > /dev/null
#   rkptool asm LISTING -o OUT         vs  as SOURCE -o /dev/null
#   rkptool verify GAME
#   rkptool changes EDITED --base GAME  vs  rkptool asm EDITED -o OUT (target: at most 2.5 times)
#   rkptool diff GAME CHANGED                      vs  cmp -l GAME CHANGED (limit 0.1 s)
#   rkptool patch make GAME CHANGED -o P.bps|.ips  (limit 0.5 s)
#   rkptool patch apply GAME P.bps|.ips -o OUT     (limit 0.1 s)
#   rkptool images DEMO --import DIR -o OUT   (five 320 x 240 screens and the icon; target 30 ms)
#   rkptool notes show GAME   (10,000 names and 10,000 comments beside it; limit 0.3 s)
#   rkptool view DEMO ... -o OUT.png  (320 x 240 rgb565be)  vs  rkptool info DEMO (target: at most 2 times)
#   rkptool find GAME PATTERN  vs  rkptool disasm GAME -o /dev/null (target: at most 0.5 times)
#   rkptool header GAME                 vs  rkptool info GAME (target: at most 1.5 times)
#
# where CHANGED is GAME with a few thousand scattered changes (make_changed_game)
# and EDITED is GAME's listing with 1,000 scattered edits, inserted and removed
# lines among them (make_changed_listing).
#
# and checks that disasm streams its listing: peak memory at most the game's
# size + 32 MiB, for the 16 MiB game and for a 1 GiB game (HUGE=0 skips the
# latter; its file is sparse, so it takes little disk).
# Builds nothing: pass the build folder (default build/) after building it.
#
#   bench/run_benchmarks.sh [BUILD_DIR]        RUNS=3 for fewer repetitions
set -uo pipefail

build=${1:-build}
runs=${RUNS:-5}
rkptool=$build/cli/rkptool
make_game=$build/bench/make_big_game
make_source=$build/bench/make_gnu_as_source
make_changed=$build/bench/make_changed_game
make_edited=$build/bench/make_changed_listing
make_pictures=$build/bench/make_noise_pictures
make_notes=$build/bench/make_big_notes
demo=$build/examples/demo.rkp

die() { echo "run_benchmarks: $*" >&2; exit 2; }
[[ $runs =~ ^[1-9][0-9]*$ ]] || die "RUNS must be a positive number, not '$runs'"
for f in "$rkptool" "$make_game" "$make_source" "$make_changed" "$make_edited" "$make_pictures" "$make_notes"; do
  [[ -x $f ]] || die "$f: not found; build first (cmake --build $build)"
done
for tool in xxd as; do
  command -v "$tool" >/dev/null || die "$tool: not installed (tools/setup.sh installs it)"
done
# GNU time gives the peak memory; without it only times are shown.
gnu_time=/usr/bin/time
[[ -x $gnu_time ]] || gnu_time=

work=$(mktemp -d "${TMPDIR:-/tmp}/tessaly-bench.XXXXXX") || die "cannot create a temporary folder"
trap 'rm -rf "$work"' EXIT
game=$work/big.rkp
source=$work/big.s
listing=$work/big.lst

"$make_game" "$game" || die "make_big_game failed"
"$make_source" "$source" || die "make_gnu_as_source failed"
changed=$work/changed.rkp
"$make_changed" "$game" "$changed" 3000 || die "make_changed_game failed"

failures=0

# measure NAME STDOUT_FILE COMMAND...: runs COMMAND $runs times and sets
# median_s (seconds, median of the wall times) and peak_kb (largest peak RSS,
# or empty). Returns non-zero, after showing the command's messages, if any run
# failed, that is ended with another status than $expect_status (default 0).
median_s='' peak_kb='' expect_status=0
measure() {
  local name=$1 out=$2; shift 2
  local times=() peak=0 i start end status want=$expect_status
  median_s='' peak_kb=''
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    if [[ -n $gnu_time ]]; then
      "$gnu_time" -f '%M' -o "$work/rss" "$@" >"$out" 2>"$work/err"
    else
      "$@" >"$out" 2>"$work/err"
    fi
    status=$?
    end=$(date +%s%N)
    if ((status != want)); then
      echo "  $name: failed (exit $status): $*"
      sed 's/^/    /' "$work/err" | head -5
      failures=$((failures + 1))
      return 1
    fi
    times+=($(((end - start) / 1000)))
    if [[ -n $gnu_time ]]; then
      local rss
      rss=$(tail -n 1 "$work/rss")
      ((rss > peak)) && peak=$rss
    fi
  done
  local sorted
  sorted=$(printf '%s\n' "${times[@]}" | sort -n)
  median_s=$(sed -n "$(((runs + 1) / 2))p" <<<"$sorted" | awk '{ printf "%.3f", $1 / 1e6 }')
  [[ -n $gnu_time ]] && peak_kb=$peak
  return 0
}

# report NAME: one line with the last measurement.
report() {
  local mem=n/a
  [[ -n $peak_kb ]] && mem=$(awk -v k="$peak_kb" 'BEGIN { printf "%.1f MiB", k / 1024 }')
  printf '  %-40s %9s s   peak %s\n' "$1" "$median_s" "$mem"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

game_size=$(stat -c %s "$game")
echo "Game: $game_size bytes; assembler source: $(stat -c %s "$source") bytes," \
  "$(grep -c $'^\t\\.byte' "$source") .byte lines; median of $runs runs"
echo

# A writer that saves through a temporary file and a rename would, run as
# root, replace /dev/null itself with a regular file. Try the output option
# on a FIFO first: only if it is still a FIFO afterwards is /dev/null safe.
writes_through_special_files() {
  local fifo=$work/probe.fifo reader safe=1
  mkfifo "$fifo" || return 1
  cat "$fifo" >/dev/null &
  reader=$!
  timeout 120 "$rkptool" disasm "$game" -o "$fifo" >/dev/null 2>&1
  [[ -p $fifo ]] || safe=0
  kill "$reader" 2>/dev/null
  wait "$reader" 2>/dev/null
  rm -f "$fifo"
  ((safe))
}

echo "Disassembly"
disasm_s='' xxd_s='' disasm_kb='' listing_size=''
if "$rkptool" disasm "$game" -o "$listing" 2>"$work/err"; then
  listing_size=$(stat -c %s "$listing")
  disasm=("$rkptool" disasm "$game" -o /dev/null)
  shown="rkptool disasm GAME -o /dev/null"
  if ! writes_through_special_files; then
    echo "  rkptool disasm -o replaces a FIFO instead of writing into it, so it would replace"
    echo "  /dev/null too: timing its standard output into /dev/null instead"
    failures=$((failures + 1))
    disasm=("$rkptool" disasm "$game")
    shown="rkptool disasm GAME > /dev/null"
  fi
  if measure "rkptool disasm" /dev/null "${disasm[@]}"; then
    report "$shown"
    disasm_s=$median_s disasm_kb=$peak_kb
  fi
else
  echo "  rkptool disasm: failed: $(head -c 300 "$work/err")"
  failures=$((failures + 1))
fi
if measure "xxd" /dev/null xxd "$game"; then
  report "xxd GAME > /dev/null"
  xxd_s=$median_s
fi
if [[ -n $disasm_s && -n $xxd_s ]]; then
  speedup=$(ratio "$xxd_s" "$disasm_s")
  verdict=met
  awk -v r="$speedup" 'BEGIN { exit !(r < 8) }' && verdict=MISSED
  echo "  time ratio xxd / disasm: $speedup  (goal: at least 8: $verdict)"
fi
# check_peak WHAT GAME_BYTES PEAK_KB: the listing must not be held in memory.
check_peak() {
  local limit_kb=$(($2 / 1024 + 32 * 1024)) verdict=within
  (($3 > limit_kb)) && verdict=OVER
  echo "  $1 peak memory: $3 KiB against game $2 bytes + 32 MiB = $limit_kb KiB: $verdict"
  [[ $verdict == OVER ]] && failures=$((failures + 1))
}
[[ -n $disasm_kb ]] && check_peak "disasm" "$game_size" "$disasm_kb"

# The 1 GiB game: the 16 MiB game with its last data segment grown by zeros
# up to "ROCK", the end-mark pointer moved with it.
if [[ ${HUGE:-1} != 0 && -n $gnu_time ]]; then
  huge=$work/huge.rkp
  huge_size=$((1 << 30))
  head -c $((game_size - 4)) "$game" >"$huge" && truncate -s $((huge_size - 4)) "$huge" && printf ROCK >>"$huge" &&
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(((huge_size - 4) & 255)) $((((huge_size - 4) >> 8) & 255)) \
      $((((huge_size - 4) >> 16) & 255)) $((((huge_size - 4) >> 24) & 255)))" |
    dd of="$huge" bs=1 seek=$((0x9C)) conv=notrunc status=none || die "cannot make the 1 GiB game"
  saved_runs=$runs runs=1
  if measure "rkptool disasm (1 GiB)" /dev/null "$rkptool" disasm "$huge" -o /dev/null; then
    report "rkptool disasm 1GiB-GAME -o /dev/null"
    check_peak "1 GiB disasm" "$huge_size" "$peak_kb"
  fi
  runs=$saved_runs
  rm -f "$huge"
fi
echo

echo "Instruction search"
# A call target (only the branch words whose text depends on their place are
# matched where they stand), a text without a first letter (every text is
# compared), a word mask and a sequence; each against disasm.
if [[ -n $disasm_s ]]; then
  for pattern in 'CALL LB:01A0*' '*r12*' 'w:2C??' 'MOVL r12,* ; CALL*|BR*'; do
    expect_status=$("$rkptool" find "$game" "$pattern" >/dev/null 2>&1; echo $?)
    ((expect_status > 1)) && expect_status=0  # a refusal shows as a failure below
    if measure "rkptool find" /dev/null "$rkptool" find "$game" "$pattern"; then
      report "rkptool find GAME '$pattern'"
      find_ratio=$(ratio "$median_s" "$disasm_s")
      verdict=met
      awk -v r="$find_ratio" 'BEGIN { exit !(r > 0.5) }' && verdict=MISSED
      echo "  time ratio find / disasm: $find_ratio  (target: at most 0.5: $verdict)"
      [[ $verdict == MISSED ]] && failures=$((failures + 1))
    fi
  done
  expect_status=0
else
  echo "  rkptool find: skipped, no disasm time to compare with"
fi
echo

echo "Assembly"
asm_s='' as_s=''
if [[ -n $listing_size ]]; then
  if measure "rkptool asm" /dev/null "$rkptool" asm "$listing" -o "$work/out.rkp"; then
    report "rkptool asm LISTING -o OUT"
    asm_s=$median_s
    if cmp -s "$game" "$work/out.rkp"; then
      echo "  the assembled game equals the original"
    else
      echo "  the assembled game DIFFERS from the original"
      failures=$((failures + 1))
    fi
  fi
else
  echo "  rkptool asm: skipped, no listing"
fi
if measure "as" /dev/null as "$source" -o /dev/null; then
  report "as SOURCE -o /dev/null"
  as_s=$median_s
fi
if [[ -n $asm_s && -n $as_s ]]; then
  echo "  time ratio as / asm: $(ratio "$as_s" "$asm_s")  (above 1: asm is faster)"
fi
echo

echo "Verification"
if measure "rkptool verify" /dev/null "$rkptool" verify "$game"; then
  report "rkptool verify GAME"
fi
echo

echo "A listing's changes"
if [[ -n $listing_size ]] && "$make_edited" "$listing" "$work/edited.lst" 1000 2>"$work/err"; then
  edited_asm_s='' changes_s=''
  if measure "rkptool asm (edited)" /dev/null "$rkptool" asm "$work/edited.lst" -o "$work/edited.rkp"; then
    report "rkptool asm EDITED -o OUT"
    edited_asm_s=$median_s
  fi
  expect_status=1
  if measure "rkptool changes" /dev/null "$rkptool" changes "$work/edited.lst" --base "$game"; then
    report "rkptool changes EDITED --base GAME"
    changes_s=$median_s
  fi
  expect_status=0
  if [[ -n $edited_asm_s && -n $changes_s ]]; then
    changes_ratio=$(ratio "$changes_s" "$edited_asm_s")
    verdict=met
    awk -v r="$changes_ratio" 'BEGIN { exit !(r > 2.5) }' && verdict=MISSED
    echo "  time ratio changes / asm: $changes_ratio  (target: at most 2.5: $verdict)"
    [[ $verdict == MISSED ]] && failures=$((failures + 1))
  fi
else
  echo "  rkptool changes: skipped ($(head -c 300 "$work/err" 2>/dev/null || echo no listing))"
fi
echo

# within SECONDS LIMIT: says how a time compares with its limit.
within() {
  local verdict=within
  awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }' && verdict=OVER
  echo "  $3: $1 s against the limit of $2 s = $(ratio "$1" "$2") of it: $verdict"
  [[ $verdict == OVER ]] && failures=$((failures + 1))
}

echo "Compare and patch ($(cmp -l "$game" "$changed" | wc -l) bytes differ)"
diff_s='' cmp_s=''
expect_status=1
if measure "rkptool diff" /dev/null "$rkptool" diff "$game" "$changed"; then
  report "rkptool diff GAME CHANGED"
  diff_s=$median_s
fi
if measure "cmp -l" /dev/null cmp -l "$game" "$changed"; then
  report "cmp -l GAME CHANGED"
  cmp_s=$median_s
fi
expect_status=0
[[ -n $diff_s ]] && within "$diff_s" 0.1 "diff"
if [[ -n $diff_s && -n $cmp_s ]]; then
  echo "  time ratio cmp / diff: $(ratio "$cmp_s" "$diff_s")  (above 1: diff is faster)"
fi
for kind in bps ips; do
  patch=$work/change.$kind
  if measure "rkptool patch make ($kind)" /dev/null "$rkptool" patch make "$game" "$changed" -o "$patch"; then
    report "rkptool patch make -o P.$kind"
    within "$median_s" 0.5 "patch make ($kind, $(stat -c %s "$patch") bytes)"
  fi
  if measure "rkptool patch apply ($kind)" /dev/null "$rkptool" patch apply "$game" "$patch" -o "$work/patched.rkp"; then
    report "rkptool patch apply P.$kind -o OUT"
    within "$median_s" 0.1 "patch apply ($kind)"
    if ! cmp -s "$changed" "$work/patched.rkp"; then
      echo "  the patched game DIFFERS from the changed one"
      failures=$((failures + 1))
    fi
  fi
done

echo
echo "Picture import"
# Pictures of random colours, so that the PNG files are as large as they get.
if [[ ! -f $demo ]]; then
  echo "  $demo: not found; build the sample game first (cmake --build $build --target demo_game)"
  failures=$((failures + 1))
elif ! "$make_pictures" "$work/pictures"; then
  echo "  make_noise_pictures failed"
  failures=$((failures + 1))
else
  info_s=''
  if measure "rkptool info" /dev/null "$rkptool" info "$demo"; then
    report "rkptool info DEMO (start-up, for scale)"
    info_s=$median_s
  fi
  if measure "rkptool images --import" /dev/null "$rkptool" images "$demo" --import "$work/pictures" -o "$work/pictures.rkp"; then
    report "rkptool images DEMO --import DIR -o OUT"
    verdict=within
    awk -v s="$median_s" 'BEGIN { exit !(s > 0.030) }' && verdict=OVER
    echo "  import time / 30 ms target: $(ratio "$median_s" 0.030)  ($verdict)"
    [[ $verdict == OVER ]] && failures=$((failures + 1))
    [[ -n $info_s ]] && echo "  import time / start-up time: $(ratio "$median_s" "$info_s")"
  fi
fi

echo
echo "View"
# The first screen image of the sample game (DATA-SEG 1, pointer at 64h) as a
# 320 x 240 rgb565be view, the whole process against rkptool info of the same
# game, measured one after the other in this run. The PNG goes to standard
# output and on to /dev/null, as the listing of disasm does: a file would add
# the disk's flush, which measures the disk.
if [[ -f $demo ]]; then
  screen1=$(od -An -tu4 -j100 -N4 "$demo" | tr -d ' ')
  view_info_s=''
  if measure "rkptool info" /dev/null "$rkptool" info "$demo"; then
    report "rkptool info DEMO"
    view_info_s=$median_s
  fi
  if measure "rkptool view" /dev/null "$rkptool" view "$demo" --offset "$screen1" --width 320 --height 240 \
    --format rgb565be -o -; then
    report "rkptool view DEMO 320 x 240 rgb565be"
    if [[ -n $view_info_s ]]; then
      view_ratio=$(ratio "$median_s" "$view_info_s")
      verdict=met
      awk -v r="$view_ratio" 'BEGIN { exit !(r > 2) }' && verdict=MISSED
      echo "  time ratio view / info: $view_ratio  (target: at most 2: $verdict)"
      [[ $verdict == MISSED ]] && failures=$((failures + 1))
    fi
  fi
fi

echo
echo "Notes"
# 10,000 names and 10,000 comments beside the game, written after the
# listing above so that no step before reads them.
if ! "$make_notes" "$game"; then
  echo "  make_big_notes failed"
  failures=$((failures + 1))
elif measure "rkptool notes show" /dev/null "$rkptool" notes show "$game"; then
  report "rkptool notes show GAME (20,000 notes)"
  within "$median_s" 0.3 "notes show"
  [[ -n $disasm_s ]] && echo "  notes show time / disasm time: $(ratio "$median_s" "$disasm_s")"
fi

echo
echo "Header"
# The table of 32 fields against info of the same game: both read the header
# and map the regions once, so the table should cost little more.
for which in GAME DEMO; do
  target=$game
  [[ $which == DEMO ]] && target=$demo
  [[ -f $target ]] || continue
  measure "rkptool info" /dev/null "$rkptool" info "$target" || continue
  report "rkptool info $which"
  header_info_s=$median_s
  measure "rkptool header" /dev/null "$rkptool" header "$target" || continue
  report "rkptool header $which"
  header_ratio=$(ratio "$median_s" "$header_info_s")
  verdict=met
  awk -v r="$header_ratio" 'BEGIN { exit !(r > 1.5) }' && verdict=MISSED
  echo "  time ratio header / info: $header_ratio  (target: at most 1.5: $verdict)"
  [[ $verdict == MISSED ]] && failures=$((failures + 1))
done

if ((failures)); then
  echo
  echo "$failures step(s) failed"
  exit 1
fi
