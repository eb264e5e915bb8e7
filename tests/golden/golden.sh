#!/usr/bin/env bash
# Runs rkptool on every case of the golden folder and compares its whole
# outputs with the expected files beside the case; "rebase" writes them anew.
#
#   golden.sh check|rebase RKPTOOL GAMES
#
# GAMES is the folder make_golden_games wrote. A case is a folder under
# cases/: named like a game there (cases/small_game for GAMES/small_game.rkp),
# or holding an input.lst that is assembled first.
set -uo pipefail
mode=$1 rkptool=$(realpath "$2") games=$(realpath "$3")
if [ ! -x "$rkptool" ] || [ ! -d "$games" ]; then
    echo "golden: usage: golden.sh check|rebase RKPTOOL GAMES (no program $2 or no folder $3)" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The command, its standard output, its standard error and its exit status,
# in one file. Paths are relative, so the files do not depend on where the
# build is.
record() {
    local out=$1
    shift
    { echo "\$ rkptool $*"; } >"$out"
    "$rkptool" "$@" >>"$out" 2>"$out.err"
    local status=$?
    { echo "--- standard error"; cat "$out.err"; echo "--- exit status $status"; } >>"$out"
    rm -f "$out.err"
    return 0
}

game_outputs() {
    record disasm.txt disasm game.rkp
    record info.txt info game.rkp
    record info.json.txt info --json game.rkp
    record verify.txt verify game.rkp
    record images.txt images game.rkp -o pictures
    if [ -d pictures ]; then
        (cd pictures && sha256sum -- *.png) >>images.txt
        rm -rf pictures
    fi
}

failed=0
for case_dir in "$here"/cases/*/; do
    name=$(basename "$case_dir")
    out="$work/$name"
    mkdir -p "$out"
    (
        cd "$out" || exit 1
        if [ -f "$case_dir/input.lst" ]; then
            cp "$case_dir/input.lst" input.lst
            record asm.txt asm input.lst -o game.rkp
            if [ -f game.rkp ]; then
                echo "game.rkp: $(sha256sum <game.rkp | cut -d' ' -f1)" >>asm.txt
                game_outputs
                rm -f game.rkp
            fi
            rm -f input.lst
        elif [ -f "$games/$name.rkp" ]; then
            cp "$games/$name.rkp" game.rkp
            game_outputs
            rm -f game.rkp
        else
            echo "golden: $name: neither input.lst nor $games/$name.rkp" >&2
            exit 1
        fi
    ) || { failed=1; continue; }

    if [ "$mode" = rebase ]; then
        find "$case_dir" -maxdepth 1 -type f ! -name input.lst -delete
        cp "$out"/* "$case_dir"
        continue
    fi
    # Every expected file produced, and nothing produced that is not expected.
    for expected in "$case_dir"/*; do
        file=$(basename "$expected")
        [ "$file" = input.lst ] && continue
        if [ ! -f "$out/$file" ]; then
            echo "golden: $name/$file: expected but not produced"
            failed=1
        elif ! cmp -s "$expected" "$out/$file"; then
            echo "golden: $name/$file differs (- expected, + now):"
            diff -u --label "expected/$name/$file" --label "now/$name/$file" "$expected" "$out/$file" | head -60
            failed=1
        fi
    done
    for produced in "$out"/*; do
        file=$(basename "$produced")
        if [ ! -f "$case_dir/$file" ]; then
            echo "golden: $name/$file: produced but not expected (tests/golden/rebase adds it)"
            failed=1
        fi
    done
done
if [ "$failed" != 0 ] && [ "$mode" = check ]; then
    echo "golden: after an intended change, run tests/golden/rebase and commit the diff it shows"
fi
exit "$failed"
