#!/usr/bin/env bash
# Checks that the C++ lines a change touches are formatted as .clang-format
# says. "A change" is everything since the parent of the last commit: the
# last commit and whatever is not committed yet, so that it works the same on
# a developer's tree and on a fresh clone in CI. Only the touched lines are
# checked, so that untouched code in an old style never fails a change.
#   tools/check_format.sh            the change described above
#   tools/check_format.sh REV        everything since REV instead
# Does nothing (and passes) when clang-format is not installed, outside a git
# checkout, or when the last commit has no parent (a shallow clone).
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null 2>&1; then
  echo "check_format: clang-format is not installed; formatting not checked"
  exit 0
fi
if ! git rev-parse --git-dir >/dev/null 2>&1; then
  echo "check_format: not a git checkout; formatting not checked"
  exit 0
fi
base="${1:-HEAD~1}"
if ! git rev-parse --verify --quiet "$base^{commit}" >/dev/null; then
  echo "check_format: $base is not in this clone; formatting not checked"
  exit 0
fi

failed=0
checked=0
# Files added, copied, modified or renamed since base, C++ only.
while IFS= read -r -d '' file; do
  [[ -f "$file" ]] || continue
  # The new side's line ranges of every hunk: "@@ -a,b +c,d @@" gives c to c+d-1.
  ranges=()
  while IFS= read -r range; do ranges+=("--lines=$range"); done < <(
    git diff -U0 --no-color "$base" -- "$file" |
      sed -n 's/^@@ -[0-9,]* +\([0-9]*\)\(,\([0-9]*\)\)\{0,1\} @@.*/\1 \3/p' |
      awk '{ count = ($2 == "") ? 1 : $2; if (count > 0) print $1 ":" $1 + count - 1 }')
  # An untracked file counts whole.
  if ! git ls-files --error-unmatch -- "$file" >/dev/null 2>&1; then ranges=(); fi
  if git ls-files --error-unmatch -- "$file" >/dev/null 2>&1 && ((${#ranges[@]} == 0)); then continue; fi
  checked=$((checked + 1))
  if ! clang-format --dry-run --Werror "${ranges[@]}" "$file" 2>/tmp/check_format.$$; then
    cat /tmp/check_format.$$ >&2
    failed=1
  fi
done < <(
  { git diff -z --name-only --diff-filter=ACMR "$base" -- '*.cpp' '*.h'
    git ls-files -z --others --exclude-standard -- '*.cpp' '*.h'; } )
rm -f /tmp/check_format.$$

if ((failed)); then
  echo "check_format: lines above are not formatted; run clang-format -i on them (or on the touched lines)" >&2
  exit 1
fi
echo "check_format: $checked changed C++ file(s) formatted"
