#!/usr/bin/env bash
# Two builds of quillforge-batch side by side in one run, with sed -i beside them:
#   20,000 files of about 4 KiB in 200 folders, a 12-byte needle turned into 18 bytes in
#   half of them; and 4 files of 256 MiB with that needle about every KiB.
# Rounds interleave the tools; before every timed run the corpus is copied afresh from
# a pristine copy and synced, outside the timed region; every output is checked by
# digest against the first tool's. Undo is kept as by default (each tool its own state
# folder). Prints the median, minimum and maximum wall time of each tool and scenario.
#
#   bench/compare-builds.sh OLD_BATCH NEW_BATCH [ROUNDS]
#   QF_SCENARIOS=large bench/compare-builds.sh ...   (one scenario)
set -euo pipefail
old="$1" new="$2" rounds="${3:-5}"
work="$(mktemp -d "${TMPDIR:-/tmp}/qf-compare-XXXXXX")"
trap 'rm -rf "$work"' EXIT
needle="qf-needle-12" replacement="qf-replaced-18byte"

python3 - "$work" "$needle" <<'EOF'
import os, random, sys
root, needle = sys.argv[1], sys.argv[2]
rng = random.Random(42)
words = [w.encode() for w in "the quick brown fox jumps over a lazy dog while text flows".split()]
small = os.path.join(root, "small-pristine")
for i in range(20000):
    folder = os.path.join(small, f"d{i % 200:03}")
    os.makedirs(folder, exist_ok=True)
    body = bytearray()
    while len(body) < 4096:
        body += b" ".join(rng.choice(words) for _ in range(10)) + b"\n"
    if i % 2 == 0:
        at = rng.randrange(0, len(body) - 1)
        body[at:at] = needle.encode()
    open(os.path.join(folder, f"f{i}.txt"), "wb").write(body)
large = os.path.join(root, "large-pristine")
os.makedirs(large)
line = (b" ".join(words) + b"\n") * 16
block = (line[:1000] + needle.encode() + b"\n")
for i in range(4):
    with open(os.path.join(large, f"big{i}.txt"), "wb") as out:
        chunk = block * 1024
        for _ in range((256 << 20) // len(chunk)):
            out.write(chunk)
EOF

declare -A times
run_one() {  # scenario tool-name command...
    local scenario="$1" name="$2"; shift 2
    rm -rf "$work/run"
    cp -a "$work/$scenario-pristine" "$work/run"
    sync
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null
    end=$(date +%s.%N)
    times[$scenario.$name]+="$(awk "BEGIN { print $end - $start }") "
    local digest
    digest=$(cd "$work/run" && find . -type f -print0 | sort -z | xargs -0 cat | sha256sum | cut -c1-16)
    if [ -z "${reference[$scenario]:-}" ]; then reference[$scenario]=$digest
    elif [ "${reference[$scenario]}" != "$digest" ]; then echo "$name gave other bytes on $scenario" >&2; exit 1; fi
}
declare -A reference
for scenario in ${QF_SCENARIOS:-small large}; do
    for round in $(seq "$rounds"); do
        for name in old new sed; do
            case $name in
                old) XDG_STATE_HOME="$work/state-old" run_one $scenario old "$old" -q -s -f "$work/run" -t '*.txt' --replace "$needle" "$replacement" ;;
                new) XDG_STATE_HOME="$work/state-new" run_one $scenario new "$new" -q -s -f "$work/run" -t '*.txt' --replace "$needle" "$replacement" ;;
                sed) run_one $scenario sed find "$work/run" -name '*.txt' -exec sed -i "s/$needle/$replacement/g" {} + ;;
            esac
        done
    done
done

printf '%-8s %-5s %8s %8s %8s\n' scenario tool median min max
for scenario in ${QF_SCENARIOS:-small large}; do
    for name in old new sed; do
        sorted=$(tr ' ' '\n' <<< "${times[$scenario.$name]}" | grep . | sort -g)
        count=$(wc -l <<< "$sorted")
        median=$(sed -n "$(( (count + 1) / 2 ))p" <<< "$sorted")
        printf '%-8s %-5s %8.3f %8.3f %8.3f\n' "$scenario" "$name" "$median" "$(head -1 <<< "$sorted")" "$(tail -1 <<< "$sorted")"
    done
done
