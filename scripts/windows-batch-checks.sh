#!/usr/bin/env bash
# Checks quillforge-batch.exe from outside, under Wine, as a user runs it: the exit
# statuses, what it prints and the exact bytes it leaves on disk, for an edit, a dry
# run with its diff, a report, the kept runs and their undo, and usage errors.
#   scripts/windows-batch-checks.sh BUILD_DIR   (with WINEPREFIX set up by the caller)
set -euo pipefail
exe="$1/batch/quillforge-batch.exe"
work="$(mktemp -d "${TMPDIR:-/tmp}/qf-wine-batch-XXXXXX")"
trap 'rm -rf "$work"' EXIT
# The folder as the Windows program names it: the Z: drive maps the Linux root.
windir="Z:${work//\//\\}\\tree"
posixdir="Z:$work/tree"
failures=0

# run STATUS EXPECTED_OUT ARGS...: runs the program and compares its exit status and
# standard output; standard error goes to $work/err.
run() {
  local want_status="$1" want_out="$2"
  shift 2
  local status=0
  wine "$exe" "$@" > "$work/out" 2> "$work/err" || status=$?
  if [ "$status" != "$want_status" ] || ! printf '%s' "$want_out" | cmp -s - "$work/out"; then
    echo "FAILED: quillforge-batch $* (status $status, wanted $want_status)" >&2
    echo "--- output:" >&2; cat "$work/out" >&2
    echo "--- wanted:" >&2; printf '%s' "$want_out" >&2
    echo "--- errors:" >&2; cat "$work/err" >&2
    failures=$((failures + 1))
  fi
}

# same FILE BYTES: the file holds exactly these bytes.
same() {
  if ! printf "$2" | cmp -s - "$1"; then
    echo "FAILED: $1 does not hold the bytes wanted" >&2
    od -c "$1" >&2
    failures=$((failures + 1))
  fi
}

mkdir -p "$work/tree/sub"
printf 'old one\r\nold two\n' > "$work/tree/a.txt"
printf 'nothing here\n' > "$work/tree/b.txt"
printf 'old\n' > "$work/tree/sub/c.txt"
printf 'old\n' > "$work/tree/skip.htm"

if ! wine "$exe" --version | grep -q '^quillforge-batch [0-9]'; then
  echo "FAILED: quillforge-batch --version" >&2
  failures=$((failures + 1))
fi
run 2 "" --bogus
run 2 "" -f "$windir" --list --replace a b

# A dry run shows the diff and writes nothing.
run 0 "--- a/a.txt
+++ b/a.txt
@@ -1,2 +1,2 @@
-old one$(printf '\r')
-old two
+new one$(printf '\r')
+new two
1 change would be made in 2 files
" -q -n --diff -f "$windir" -t '*.txt' --replace old new
same "$work/tree/a.txt" 'old one\r\nold two\n'

# The edit, with subfolders, its report in list order; the Windows build writes CR LF
# by default.
run 0 "Updated	$posixdir/a.txt
Updated	$posixdir/b.txt
Updated	$posixdir/sub/c.txt
5 changes made in 3 files
" -q -s --report -f "$windir" -t '*.txt' --replace old new --line-end ';'
same "$work/tree/a.txt" 'new one;\r\nnew two;\r\n'
same "$work/tree/sub/c.txt" 'new;\r\n'
same "$work/tree/b.txt" 'nothing here;\r\n'
same "$work/tree/skip.htm" 'old\n'

# The run is kept and undone byte for byte; the undo is kept in turn.
wine "$exe" --runs > "$work/runs"
if [ "$(wc -l < "$work/runs")" != 1 ] || ! grep -q "	replace 'old' 'new'; line-end ';'	3	" "$work/runs"; then
  echo "FAILED: --runs printed:" >&2; cat "$work/runs" >&2
  failures=$((failures + 1))
fi
run_id="$(cut -f1 "$work/runs")"
run 0 "Undid run $run_id: 3 files put back
" -q --undo
same "$work/tree/a.txt" 'old one\r\nold two\n'
same "$work/tree/b.txt" 'nothing here\n'
same "$work/tree/sub/c.txt" 'old\n'

# A file changed by hand since the undo run is left as it is, and the status says so.
undo_id="$(wine "$exe" --runs | cut -f1)"
printf 'old by hand\n' > "$work/tree/b.txt"
run 1 "Undid run $undo_id: 2 files put back, 1 file left as it is
" -q --undo
same "$work/tree/a.txt" 'new one;\r\nnew two;\r\n'
same "$work/tree/b.txt" 'old by hand\n'
run 0 "" --forget
run 1 "" --undo

# Unicode end to end: texts and names outside the ANSI code page are read from the wide
# command line, written as UTF-8 byte for byte and never become "?".
u="$work/unicode"
mkdir -p "$u/Ελληνικά/日本" "$u/sub"
printf 'colour here\n' > "$u/text.txt"
printf 'Really?? yes\n' > "$u/marks.txt"
printf 'colour\n' > "$u/Ελληνικά/日本語.htm"
printf 'colour\n' > "$u/Ελληνικά/日本/emoji😀.htm"
printf '中colour\n' > "$u/cjk.txt"
printf 'café colour\n' > "$u/sub/café.htm"
udir="Z:${u//\//\\}"
run 0 "1 change made in 1 file
" -q --line-breaks file --replace colour 'χρώμα 日本 😀' -- "$udir\\text.txt"
same "$u/text.txt" 'χρώμα 日本 😀 here\n'
run 0 "0 changes made in 1 file
" -q --line-breaks file --replace '日本' Japan -- "$udir\\marks.txt"
same "$u/marks.txt" 'Really?? yes\n'
run 0 "Updated	Z:$u/Ελληνικά/日本語.htm
Updated	Z:$u/Ελληνικά/日本/emoji😀.htm
2 changes made in 2 files
" -q -s --report --line-breaks file -f "$udir\\Ελληνικά" -t '*.htm' --replace colour color
same "$u/Ελληνικά/日本語.htm" 'color\n'
same "$u/Ελληνικά/日本/emoji😀.htm" 'color\n'
run 0 "Undid run $(wine "$exe" --runs | head -1 | cut -f1): 2 files put back
" -q --undo
same "$u/Ελληνικά/日本/emoji😀.htm" 'colour\n'
# A profile folder named outside the ANSI code page keeps the runs for undo. Wine sets
# LOCALAPPDATA over the caller's value, so cmd sets it for the program.
printf 'colour\n' > "$u/profile.dat"
winexe="Z:${exe//\//\\}"
in_profile() { wine cmd /c "set LOCALAPPDATA=$udir\\Ελένη😀&& $winexe $*" > "$work/out" 2> "$work/err"; }
in_profile -q --line-breaks file --replace colour color -- "$udir\\profile.dat" || true
same "$u/profile.dat" 'color\n'
if ! ls "$u/Ελένη😀/quillforge/runs/"*/run.end > /dev/null 2>&1; then
  echo "FAILED: no run kept in the profile folder Ελένη😀" >&2; cat "$work/err" >&2; failures=$((failures + 1))
fi
in_profile -q --undo || true
same "$u/profile.dat" 'colour\n'
# A double-byte ANSI code page does not change how a UTF-8 file is matched.
status=0
LC_ALL=zh_CN.UTF-8 wine "$exe" -q --line-breaks file --replace colour color -- "$udir\\cjk.txt" > /dev/null 2>&1 || status=$?
[ "$status" = 0 ] || { echo "FAILED: under code page 936 (status $status)" >&2; failures=$((failures + 1)); }
same "$u/cjk.txt" '中color\n'
# A diff names the file in UTF-8 with "/", as git wants, and git applies it.
(cd "$u" && wine "$exe" -q --line-breaks file --dry-run --diff --color=never --replace colour color \
  -- 'sub\café.htm' > "$work/unicode.diff" 2> /dev/null) || true
if ! grep -q '^--- "a/sub/caf\\303\\251.htm"$' "$work/unicode.diff"; then
  echo "FAILED: the diff's names:" >&2; cat "$work/unicode.diff" >&2; failures=$((failures + 1))
elif command -v git > /dev/null; then
  mkdir -p "$work/apply/sub" && cp "$u/sub/café.htm" "$work/apply/sub/"
  if ! (cd "$work/apply" && git apply "$work/unicode.diff") || ! printf 'café color\n' | cmp -s - "$work/apply/sub/café.htm"; then
    echo "FAILED: git apply of the diff" >&2; failures=$((failures + 1))
  fi
fi
# cmd passes "*" and "/?" as they are, and keeps the quote after a trailing "\".
pushd "$u" > /dev/null
run 0 "Unchanged	cjk.txt
Would update	marks.txt
Would update	text.txt
2 changes would be made in 3 files
" -q --line-breaks file --dry-run --report --replace e E -- '*.txt'
run 1 "" -q --dry-run --replace e E -- '*.none'
# A name Windows refuses is told in the system's own words.
run 1 "0 changes made in 1 file
" -q --replace e E -- 'bad<name.txt'
if grep -q "Input/output error" "$work/err" || ! grep -q "^quillforge-batch: bad<name.txt: ." "$work/err"; then
  echo "FAILED: the reason for a name Windows refuses:" >&2; cat "$work/err" >&2; failures=$((failures + 1))
fi
popd > /dev/null
if ! wine "$exe" '/?' | head -1 | grep -q '^Usage: quillforge-batch'; then
  echo "FAILED: /? does not show the help" >&2; failures=$((failures + 1))
fi
run 2 "" -f "$udir\\sub\" -t *.htm" --replace a b
grep -q "cmd" "$work/err" || { echo "FAILED: no hint about cmd's quoting:" >&2; cat "$work/err" >&2; failures=$((failures + 1)); }

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) of quillforge-batch.exe failed" >&2
  exit 1
fi
echo "quillforge-batch.exe: every check passed under Wine"
