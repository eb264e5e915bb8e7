#!/usr/bin/env bash
# Runs the cases of the golden folder and compares their whole outputs with
# the expected files beside each case; "rebase" writes them anew.
#
#   golden.sh check|rebase RKPTOOL LINE_FACTS GAMES
#
# GAMES is the folder make_golden_games wrote (the sample game demo.rkp is
# copied there too). A case is a folder under cases/ of one of three kinds:
#   - named like a game there (cases/small_game for GAMES/small_game.rkp):
#     that game is listed, described, verified and its pictures written;
#   - holding an input.lst: that listing is assembled first, then the same;
#   - holding a file "commands": one command per line, run in order in a
#     folder that holds every game of GAMES and every other file of the case.
#     A line is "rkptool ARGUMENTS" or "line_facts ARGUMENTS" (the editor's
#     facts of every line); arguments are split at blanks, quotes group them;
#     empty lines and lines starting with # are skipped. The expected output
#     is output.txt: each command with its standard output, standard error and
#     exit status, then the checksum of every file the commands wrote.
set -uo pipefail
mode=$1 rkptool=$(realpath "$2") line_facts=$(realpath "$3") games=$(realpath "$4")
if [ ! -x "$rkptool" ] || [ ! -x "$line_facts" ] || [ ! -d "$games" ]; then
    echo "golden: usage: golden.sh check|rebase RKPTOOL LINE_FACTS GAMES (a program or the folder is missing)" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The command, its standard output, its standard error and its exit status,
# appended to one file. Paths are relative, so the files do not depend on
# where the build is. The first argument names the program as the case does;
# SHOWN, when set, is the command as the case wrote it.
record() {
    local out=$1 program=$2
    shift 2
    local run
    case $program in
        rkptool) run=$rkptool ;;
        line_facts) run=$line_facts ;;
        *)
            echo "golden: unknown program \"$program\" (rkptool or line_facts)" >&2
            return 1
            ;;
    esac
    echo "\$ ${SHOWN:-$program $*}" >>"$out"
    "$run" "$@" >>"$out" 2>"$out.err"
    local status=$?
    { echo "--- standard error"; cat "$out.err"; echo "--- exit status $status"; } >>"$out"
    rm -f "$out.err"
    return 0
}

game_outputs() {
    record disasm.txt rkptool disasm game.rkp
    record info.txt rkptool info game.rkp
    record info.json.txt rkptool info --json game.rkp
    record verify.txt rkptool verify game.rkp
    record images.txt rkptool images game.rkp -o pictures
    if [ -d pictures ]; then
        (cd pictures && sha256sum -- *.png) >>images.txt
        rm -rf pictures
    fi
}

# Runs the case's command file in the current folder; writes output.txt.
run_commands() {
    local case_dir=$1 inputs=$2 line words
    : >output.txt
    while IFS= read -r line || [ -n "$line" ]; do
        line=${line%$'\r'}
        [[ -z ${line// /} || $line == \#* ]] && continue
        # xargs splits at blanks and honours quotes, without a shell's expansions.
        mapfile -d '' words < <(printf '%s\n' "$line" | xargs printf '%s\0') || return 1
        ((${#words[@]})) || continue
        SHOWN=$line record output.txt "${words[@]}" || return 1
    done <"$case_dir/commands"
    # What the commands wrote, by checksum: games, patches, pictures, listings.
    local written
    written=$(find . -type f ! -name output.txt -printf '%P\n' | LC_ALL=C sort | grep -vxF -f "$inputs")
    if [ -n "$written" ]; then
        echo "--- files written" >>output.txt
        while IFS= read -r file; do
            sha256sum -- "$file" >>output.txt
            rm -f -- "$file"
        done <<<"$written"
        find . -mindepth 1 -type d -empty -delete
    fi
}

failed=0
for case_dir in "$here"/cases/*/; do
    name=$(basename "$case_dir")
    out="$work/$name"
    mkdir -p "$out"
    (
        cd "$out" || exit 1
        if [ -f "$case_dir/commands" ]; then
            inputs="$work/$name.inputs"
            for game in "$games"/*; do ln -s "$game" .; done
            find "$case_dir" -maxdepth 1 -type f ! -name output.txt -exec cp -t . {} +
            find . -mindepth 1 -maxdepth 1 -printf '%P\n' >"$inputs"
            run_commands "$case_dir" "$inputs" || exit 1
            while IFS= read -r input; do rm -f -- "$input"; done <"$inputs"
        elif [ -f "$case_dir/input.lst" ]; then
            cp "$case_dir/input.lst" input.lst
            record asm.txt rkptool asm input.lst -o game.rkp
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
            echo "golden: $name: no commands file, no input.lst and no game $games/$name.rkp" >&2
            exit 1
        fi
    ) || { failed=1; continue; }

    # The expected files of a case: what golden.sh writes, never its inputs.
    if [ -f "$case_dir/commands" ]; then expected_files=(output.txt)
    else mapfile -t expected_files < <(cd "$case_dir" && find . -maxdepth 1 -type f ! -name input.lst -printf '%P\n'); fi

    if [ "$mode" = rebase ]; then
        for file in "${expected_files[@]}"; do rm -f -- "$case_dir/$file"; done
        cp "$out"/* "$case_dir"
        continue
    fi
    # Every expected file produced, and nothing produced that is not expected.
    for file in "${expected_files[@]}"; do
        if [ ! -f "$out/$file" ]; then
            echo "golden: $name/$file: expected but not produced"
            failed=1
        elif ! cmp -s "$case_dir/$file" "$out/$file"; then
            echo "golden: $name/$file differs (- expected, + now):"
            diff -u --label "expected/$name/$file" --label "now/$name/$file" "$case_dir/$file" "$out/$file" | head -60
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
