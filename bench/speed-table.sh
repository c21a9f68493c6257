#!/usr/bin/env bash
# The speed table: quillforge-batch beside its peers and the plain floors, as users
# meet it.
#
#   bench/speed-table.sh [BUILD_FOLDER]        (default: build)
#
# Scenarios (QF_SCENARIOS, a space-separated selection; default all four):
#   small   20,000 files of ~4 KiB, a 12-byte needle in about half of them, replaced
#           by 18 bytes
#   dense   4 files of 256 MiB, the needle every ~1 KiB (a growing edit)
#   sparse  4 files of 256 MiB, the needle once in the middle of each
#   gather  a tree of 200,020 entries, 72,146 of them match "*.htm; *.html"
# Edits: ours (keeping undo in a state folder of its own, as a user's run would, so
# its time includes keeping the run and dropping the oldest kept runs past the cap),
# ours with --durable, the floor (bench/floor_edit.cpp), sed -i, perl -pi, sd -s;
# the peers are fed by find ... -exec TOOL {} +. Gathering: ours --list, find, fd,
# rg --files and the floor (bench/floor_list.cpp: readdir, no stat).
#
# QF_ROUNDS rounds (default 3), every tool once a round, in turn; the figure is the
# median. Before every edit run the corpus is restored with rm -rf + cp -a + sync,
# outside the timed region, so each run starts on a warm page cache with the same
# bytes; after it the output's digest must equal the floor's. Alongside the wall time
# the CPU time (user + system), the peak resident set and the minor page faults are
# kept (medians), which another load on the machine disturbs far less.
#
# QF_BEFORE=PATH puts another build's quillforge-batch beside ours as "before" (and
# "before --durable"), in the same rounds: a change measured against what it replaces.
#
# The corpora are made from a fixed seed (bench/speed_corpus.cpp) in QF_WORK (default
# $TMPDIR/qf-speed-table, about 3.5 GiB) and removed at the end unless QF_KEEP=1.
# A peer that is not installed is left out (bench/install-peers.sh installs sd, fd
# and rg).
set -uo pipefail

build=$(cd "${1:-build}" && pwd) || exit 2
rounds=${QF_ROUNDS:-3}
scenarios=${QF_SCENARIOS:-small dense sparse gather}
work=${QF_WORK:-${TMPDIR:-/tmp}/qf-speed-table}
ours=$build/batch/quillforge-batch
before=${QF_BEFORE:-}
[ -z "$before" ] || [ -x "$before" ] || { echo "speed-table: $before is not a program" >&2; exit 2; }
corpus=$build/bench/speed_corpus
floorEdit=$build/bench/floor_edit
floorList=$build/bench/floor_list
needle=needleNEEDLE
with=replacedREPLACED18
for exe in "$ours" "$corpus" "$floorEdit" "$floorList"; do
  [ -x "$exe" ] || { echo "speed-table: $exe is not built" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "speed-table: /usr/bin/time is needed" >&2; exit 2; }

rm -rf "$work"
mkdir -p "$work/home/config" "$work/home/state" "$work/home/cache" "$work/home/data" || exit 1
# Our tool's settings and kept runs live here, never in the real home folder.
export XDG_CONFIG_HOME=$work/home/config XDG_STATE_HOME=$work/home/state
export XDG_CACHE_HOME=$work/home/cache XDG_DATA_HOME=$work/home/data
cleanup() { [ "${QF_KEEP:-0}" = 1 ] || rm -rf "$work"; }
trap cleanup EXIT

have() { command -v "$1" >/dev/null 2>&1; }
fdName=; have fdfind && fdName=fdfind; have fd && fdName=fd

median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{a[NR]=$1} END {if (NR == 0) print "-"; else if (NR % 2) print a[(NR + 1) / 2]; else printf "%.3f\n", (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
digestTree() { (cd "$1" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) | md5sum | cut -c1-32; }
# A listing as a set of paths below the tree, whatever form each tool prints them in.
digestList() { sed -e "s|^$2/*||" -e 's|^\./||' "$1" | LC_ALL=C sort | md5sum | cut -c1-32; }

declare -A wall cpu rss faults
# Runs one command, timed, with its output to $work/out; "wall cpu rss faults" into
# the tables under the key $1.
measure() {
  local key=$1 cmd=$2 e u s m r
  /usr/bin/time -o "$work/time" -f "%e %U %S %M %R" bash -c "$cmd" >"$work/out" 2>"$work/err"
  local rc=$?
  read -r e u s m r < <(tail -1 "$work/time")
  wall[$key]+="$e "
  cpu[$key]+="$(awk -v u="$u" -v s="$s" 'BEGIN {printf "%.2f", u + s}') "
  rss[$key]+="$((m / 1024)) "
  faults[$key]+="$r "
  return $rc
}

row() {  # scenario tool -> "median wall, median cpu, max rss, median faults"
  local k="$1/$2"
  [ -n "${wall[$k]:-}" ] || { echo "-"; return; }
  printf '%s %s %s %s\n' "$(median <<<"${wall[$k]}")" "$(median <<<"${cpu[$k]}")" \
    "$(tr ' ' '\n' <<<"${rss[$k]}" | sort -n | tail -1)" "$(median <<<"${faults[$k]}")"
}

editTools() {
  echo floor ours ours--durable
  [ -n "$before" ] && echo before before--durable
  have sed && echo sed-i
  have perl && echo perl-pi
  have sd && echo sd-s
}
editCommand() {  # tool folder
  case $1 in
    floor) echo "'$floorEdit' '$needle' '$with' '$2'" ;;
    ours) echo "'$ours' -q -f '$2' -s -t '*' --replace '$needle' '$with'" ;;
    ours--durable) echo "'$ours' -q --durable -f '$2' -s -t '*' --replace '$needle' '$with'" ;;
    before) echo "'$before' -q -f '$2' -s -t '*' --replace '$needle' '$with'" ;;
    before--durable) echo "'$before' -q --durable -f '$2' -s -t '*' --replace '$needle' '$with'" ;;
    sed-i) echo "find '$2' -type f -exec sed -i 's/$needle/$with/g' {} +" ;;
    perl-pi) echo "find '$2' -type f -exec perl -pi -e 's/$needle/$with/g' {} +" ;;
    sd-s) echo "find '$2' -type f -exec sd -s '$needle' '$with' {} +" ;;
  esac
}
gatherTools() {
  echo floor ours find
  [ -n "$before" ] && echo before
  [ -n "$fdName" ] && echo fd
  have rg && echo rg--files
}
gatherCommand() {  # tool folder
  case $1 in
    floor) echo "'$floorList' '$2'" ;;
    ours) echo "'$ours' -q --list -f '$2' -s -t '*.htm; *.html'" ;;
    before) echo "'$before' -q --list -f '$2' -s -t '*.htm; *.html'" ;;
    find) echo "find '$2' -type f \\( -iname '*.htm' -o -iname '*.html' \\)" ;;
    fd) echo "$fdName -u -t f -e htm -e html . '$2'" ;;
    rg--files) echo "rg --files -uu --iglob '*.htm' --iglob '*.html' '$2'" ;;
  esac
}

failed=0
runEdits() {  # scenario
  local scenario=$1 master=$work/$1.master run=$work/$1.run expected= tool round got
  "$corpus" "$scenario" "$master" >"$work/corpus.txt" || exit 1
  echo "$scenario: $(tr '\n' ' ' <"$work/corpus.txt")" >&2
  for ((round = 1; round <= rounds; round++)); do
    for tool in $(editTools); do
      rm -rf "$run" && cp -a "$master" "$run" && sync
      if ! measure "$scenario/$tool" "$(editCommand "$tool" "$run")"; then
        echo "$scenario: $tool failed: $(head -3 "$work/err")" >&2
        failed=1
      fi
      got=$(digestTree "$run")
      [ "$tool" = floor ] && expected=$got
      if [ "$got" != "$expected" ]; then
        echo "$scenario: $tool wrote other bytes than the floor (round $round)" >&2
        failed=1
      fi
    done
  done
  rm -rf "$master" "$run"
}

runGather() {
  local tree=$work/gather.tree expected= tool round got
  "$corpus" tree "$tree" >"$work/corpus.txt" || exit 1
  echo "gather: $(tr '\n' ' ' <"$work/corpus.txt")" >&2
  for ((round = 1; round <= rounds; round++)); do
    for tool in $(gatherTools); do
      measure "gather/$tool" "$(gatherCommand "$tool" "$tree")" ||
        { echo "gather: $tool failed: $(head -3 "$work/err")" >&2; failed=1; }
      got=$(digestList "$work/out" "$tree")
      [ "$tool" = floor ] && expected=$got
      [ "$got" = "$expected" ] || { echo "gather: $tool listed other files than the floor (round $round)" >&2; failed=1; }
    done
  done
  rm -rf "$tree"
}

for scenario in $scenarios; do
  case $scenario in
    small | dense | sparse) runEdits "$scenario" ;;
    gather) runGather ;;
    *) echo "speed-table: no scenario '$scenario'" >&2; exit 2 ;;
  esac
done

# The table: seconds (median), then ours against the floor and the fastest peer.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2fx", a / b}'; }
printf '\n%-8s %-15s %9s %9s %8s %10s   %s\n' scenario tool "wall s" "cpu s" "rss MiB" "minflt" "ours: vs floor / fastest peer over ours"
for scenario in $scenarios; do
  if [ "$scenario" = gather ]; then tools=$(gatherTools); else tools=$(editTools); fi
  best=- bestTool=
  for tool in $tools; do
    case $tool in floor | ours | ours--durable | before | before--durable) continue ;; esac
    t=$(row "$scenario" "$tool" | cut -d' ' -f1)
    [ "$t" = - ] && continue
    if [ "$best" = - ] || awk -v a="$t" -v b="$best" 'BEGIN {exit !(a < b)}'; then best=$t bestTool=$tool; fi
  done
  for tool in $tools; do
    read -r w c m f <<<"$(row "$scenario" "$tool")"
    note=
    case $tool in ours | ours--durable | before | before--durable)
      floorTime=$(row "$scenario" floor | cut -d' ' -f1)
      note="$(ratio "$w" "$floorTime") the floor, $bestTool $(ratio "$best" "$w")"
      case $tool in
        ours--durable) note+=", $(ratio "$w" "$(row "$scenario" ours | cut -d' ' -f1)") a plain run" ;;
        before--durable) note+=", $(ratio "$w" "$(row "$scenario" before | cut -d' ' -f1)") a plain run" ;;
      esac ;;
    esac
    printf '%-8s %-15s %9s %9s %8s %10s   %s\n' "$scenario" "${tool//--/ --}" "$w" "$c" "$m" "$f" "$note"
  done
done
echo "($rounds rounds, medians; rss is the highest of the rounds)"
exit $failed
