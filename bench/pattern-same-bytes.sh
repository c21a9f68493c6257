#!/usr/bin/env bash
# The batch tool's patterns beside perl -pi and sd on a real tree: a copy of the text
# files of /usr/include and /usr/share/doc (files with a NUL byte are left out, which
# the batch tool leaves alone and the others would edit), one copy per tool and
# pattern; then the copies are compared. The patterns are ones whose syntax and meaning
# the tools share. Prints, for each pattern and peer, whether every file came out the
# same, and otherwise how many differ and the first few.
#   bench/pattern-same-bytes.sh [BUILD_DIR]   (default build; files go to $TMPDIR)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
batch="$(cd "${1:-$root/build}" && pwd)/batch/quillforge-batch"
work="$(mktemp -d "${TMPDIR:-/tmp}/qf-same-bytes-XXXXXX")"
trap 'rm -rf "$work"' EXIT

mkdir "$work/master"
for tree in /usr/include /usr/share/doc; do
  mkdir -p "$work/master/$(basename "$tree")"
  (cd "$tree" && grep -rIlZ --no-messages '' . |
     xargs -0 -r cp --parents -p -t "$work/master/$(basename "$tree")" 2>/dev/null || true)
done
echo "tree: $(find "$work/master" -type f | wc -l) text files, $(du -sh "$work/master" | cut -f1)"

# pattern, replacement for the batch tool and sd, replacement for perl
cases=(
  'colou?r' 'color' 'color'
  '(\w+)@(\w+)\.com' '$2 at $1' '$2 at $1'
  '\bint\b' 'long' 'long'
  '^#include <(\w+)\.h>' '#include "$1.h"' '#include "$1.h"'
  '[0-9]{4}-[0-9]{2}' 'YYYY-MM' 'YYYY-MM'
)
copy() { rm -rf "$work/$1"; cp -a "$work/master" "$work/$1"; }
compare() {
  local differ
  differ="$(diff -rq "$work/qf" "$work/$1" | wc -l || true)"
  if [ "$differ" = 0 ]; then
    echo "  $1: every file the same"
  else
    echo "  $1: $differ files differ, such as:"
    diff -rq "$work/qf" "$work/$1" | head -3 | sed 's/^/    /'
  fi
}
for ((i = 0; i < ${#cases[@]}; i += 3)); do
  pattern="${cases[i]}" with="${cases[i+1]}" perl_with="${cases[i+2]}"
  echo "$pattern -> $with"
  copy qf
  (cd "$work/qf" && XDG_STATE_HOME="$work/state" "$batch" -q --no-undo --line-breaks file \
     -s -f . -t '*' -E --replace "$pattern" "$with" >/dev/null) || true
  copy perl
  (cd "$work/perl" && find . -type f -print0 |
     xargs -0 perl -pi -e "s/${pattern//\//\\/}/$perl_with/g")
  compare perl
  if command -v sd >/dev/null; then
    copy sd
    (cd "$work/sd" && find . -type f -print0 | xargs -0 sd -- "$pattern" "$with")
    compare sd
  fi
done
