#!/usr/bin/env bash
# Checks the Debian packages as a user meets them, on this machine (as root, or with
# sudo): builds them (scripts/package.sh, with the given build folder if any), runs
# lintian over them, checks what each holds, then
#   - installs quillforge-batch alone with apt-get, checks that it pulls no Qt
#     package, edits a small tree and undoes the edit with the installed tool, finds
#     its manual page, removes it with --purge and checks that none of its files is
#     left;
#   - installs both packages the same way, runs the batch tool again, starts the
#     installed window on a virtual screen and closes it once its window shows,
#     validates the installed desktop entry and AppStream metadata, removes both with
#     --purge and checks that nothing is left.
# It stops at the first failure. A package of the same name installed before is
# replaced, and removed at the end.
#   scripts/check-packages.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

tools=(lintian appstream desktop-file-utils xvfb xauth x11-utils man-db apt)
scripts/install-missing.sh --no-install-recommends "${tools[@]}"

bash scripts/package.sh "$@" >/dev/null
build_dir="${1:-build-pkg}"
packages="$(cd "$build_dir/packages" && pwd)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")"
window_deb="$(ls "$packages"/quillforge_*.deb)"
batch_deb="$(ls "$packages"/quillforge-batch_*.deb)"

work="$(mktemp -d "${TMPDIR:-/tmp}/qf-packages-XXXXXX")"
cleanup() {
  $sudo apt-get remove --purge -y -qq quillforge quillforge-batch >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

echo "== lintian"
# Errors fail the check; warnings are listed (see the README's Install section).
lintian --fail-on error --tag-display-limit 0 "$window_deb" "$batch_deb" ||
  fail "lintian reports an error"

echo "== contents"
for deb in "$window_deb" "$batch_deb"; do
  # Every entry belongs to root, directories and programs are rwxr-xr-x, other files
  # rw-r--r--.
  dpkg-deb -c "$deb" | awk -v deb="$(basename "$deb")" '
    $2 != "root/root" { print deb ": not owned by root: " $0; bad = 1 }
    $1 ~ /^d/ && $1 != "drwxr-xr-x" { print deb ": directory mode: " $0; bad = 1 }
    $1 ~ /^-/ && $1 != "-rw-r--r--" && !($6 ~ /^\.\/usr\/bin\//) { print deb ": file mode: " $0; bad = 1 }
    $6 ~ /^\.\/usr\/bin\/./ && $1 != "-rwxr-xr-x" { print deb ": program mode: " $0; bad = 1 }
    END { exit bad }' || fail "$(basename "$deb") holds entries with the wrong owner or mode"
done
# No file is in both packages.
both="$(comm -12 <(dpkg-deb -c "$window_deb" | awk '$1 !~ /^d/ { print $6 }' | sort) \
                 <(dpkg-deb -c "$batch_deb" | awk '$1 !~ /^d/ { print $6 }' | sort))"
[ -z "$both" ] || fail "files in both packages: $both"
for want in ./usr/bin/quillforge ./usr/share/quillforge/help.htm \
            ./usr/share/applications/quillforge.desktop \
            ./usr/share/icons/hicolor/scalable/apps/quillforge.svg \
            ./usr/share/icons/hicolor/256x256/apps/quillforge.png \
            ./usr/share/metainfo/io.github.quillforge.Quillforge.metainfo.xml \
            ./usr/share/man/man1/quillforge.1.gz \
            ./usr/share/doc/quillforge/copyright ./usr/share/doc/quillforge/changelog.Debian.gz; do
  dpkg-deb -c "$window_deb" | awk '{ print $6 }' | grep -qxF "$want" || fail "quillforge lacks $want"
done
for want in ./usr/bin/quillforge-batch ./usr/share/man/man1/quillforge-batch.1.gz \
            ./usr/share/bash-completion/completions/quillforge-batch \
            ./usr/share/doc/quillforge-batch/copyright \
            ./usr/share/doc/quillforge-batch/changelog.Debian.gz; do
  dpkg-deb -c "$batch_deb" | awk '{ print $6 }' | grep -qxF "$want" || fail "quillforge-batch lacks $want"
done
deb_version="$(dpkg-deb -f "$batch_deb" Version)"
# The changelog and the AppStream releases name the version the packages carry.
for deb in "$window_deb" "$batch_deb"; do
  package="$(dpkg-deb -f "$deb" Package)"
  first="$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./usr/share/doc/$package/changelog.Debian.gz" | zcat | head -1)"
  [[ "$first" == "quillforge ($deb_version) "* ]] ||
    fail "the changelog of $package begins with '$first', not version $deb_version"
done
dpkg-deb --fsys-tarfile "$window_deb" |
  tar -xOf - ./usr/share/metainfo/io.github.quillforge.Quillforge.metainfo.xml |
  grep -q "<release version=\"$version\"" || fail "the AppStream metadata has no release $version"
dpkg-deb -f "$window_deb" Depends | grep -qF "quillforge-batch (= $deb_version)" ||
  fail "quillforge does not depend on quillforge-batch (= $deb_version)"
# The batch tool's dependencies, followed all the way down, hold no Qt package.
batch_depends="$(dpkg-deb -f "$batch_deb" Depends | sed 's/([^)]*)//g; s/[|,]/ /g')"
# shellcheck disable=SC2086
qt="$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
        --no-replaces --no-enhances $batch_depends | grep -oiE "[a-z0-9-]*qt[0-9][a-z0-9.+-]*" | sort -u || true)"
[ -z "$qt" ] || fail "quillforge-batch's dependencies pull in Qt: $qt"

# Runs the installed batch tool on a small tree with its settings and journal in $work:
# an edit, then its undo, comparing the files' exact bytes.
check_batch_tool() {
  local tree="$work/tree"
  rm -rf "$tree" "$work/home"
  mkdir -p "$tree/sub" "$work/home"
  printf 'old one\nkeep\n' > "$tree/a.txt"
  printf 'old\r\n' > "$tree/sub/b.txt"
  printf 'old\n' > "$tree/c.htm"
  local -a env=(env HOME="$work/home" XDG_CONFIG_HOME="$work/home/config"
                XDG_STATE_HOME="$work/home/state" XDG_DATA_HOME="$work/home/data"
                XDG_CACHE_HOME="$work/home/cache")
  [ "$(command -v quillforge-batch)" = /usr/bin/quillforge-batch ] ||
    fail "quillforge-batch is not the installed /usr/bin/quillforge-batch"
  [ "$("${env[@]}" quillforge-batch --version)" = "quillforge-batch $version" ] ||
    fail "quillforge-batch --version does not say $version"
  local out
  out="$("${env[@]}" quillforge-batch -q -s -f "$tree" -t '*.txt' --replace old new)"
  [ "$out" = "2 changes made in 2 files" ] || fail "the installed batch tool's edit said: $out"
  [ "$(od -An -c "$tree/a.txt")" = "$(printf 'new one\nkeep\n' | od -An -c)" ] || fail "a.txt after the edit"
  [ "$(od -An -c "$tree/sub/b.txt")" = "$(printf 'new\r\n' | od -An -c)" ] || fail "sub/b.txt after the edit"
  [ "$(od -An -c "$tree/c.htm")" = "$(printf 'old\n' | od -An -c)" ] || fail "c.htm was changed"
  "${env[@]}" quillforge-batch -q --undo > /dev/null || fail "the installed batch tool's --undo failed"
  [ "$(od -An -c "$tree/a.txt")" = "$(printf 'old one\nkeep\n' | od -An -c)" ] || fail "a.txt after the undo"
  [ "$(od -An -c "$tree/sub/b.txt")" = "$(printf 'old\r\n' | od -An -c)" ] || fail "sub/b.txt after the undo"
  man -w quillforge-batch > /dev/null || fail "man -w quillforge-batch finds no manual page"
}

# installed_paths PACKAGE...: every path the packages installed, one a line.
installed_paths() {
  for p in "$@"; do dpkg -L "$p"; done | sort -u
}

# check_removed PATHS_FILE: after the purge, no file of the list is left, and no folder
# of the list is left unless another package owns it or something else is in it.
check_removed() {
  local path left=0
  while IFS= read -r path; do
    [ "$path" = "/." ] && continue
    if [ -d "$path" ] && [ ! -L "$path" ]; then
      if [ -z "$(ls -A "$path")" ] && ! dpkg -S "$path" >/dev/null 2>&1; then
        echo "left behind, empty and owned by no package: $path" >&2
        left=1
      fi
    elif [ -e "$path" ] || [ -L "$path" ]; then
      echo "left behind: $path" >&2
      left=1
    fi
  done < "$1"
  [ "$left" = 0 ] || fail "files are left after apt-get remove --purge"
}

# The batch tool alone, as on a server.
echo "== quillforge-batch alone"
$sudo apt-get remove --purge -y -qq quillforge quillforge-batch >/dev/null 2>&1 || true
qt_before="$(dpkg-query -W -f='${Package}\n' 'libqt6*' 2>/dev/null | sort)"
$sudo apt-get install -y -qq "$batch_deb" > "$work/apt.log" || { cat "$work/apt.log" >&2; fail "apt-get install quillforge-batch"; }
qt_after="$(dpkg-query -W -f='${Package}\n' 'libqt6*' 2>/dev/null | sort)"
[ "$qt_before" = "$qt_after" ] || fail "installing quillforge-batch installed Qt packages"
! dpkg-query -W -f='${Status}' quillforge 2>/dev/null | grep -q "install ok installed" ||
  fail "installing quillforge-batch installed quillforge"
check_batch_tool
installed_paths quillforge-batch > "$work/batch-paths"
$sudo apt-get remove --purge -y -qq quillforge-batch > /dev/null
check_removed "$work/batch-paths"

# Both packages.
echo "== quillforge and quillforge-batch"
$sudo apt-get install -y -qq "$window_deb" "$batch_deb" > "$work/apt.log" || { cat "$work/apt.log" >&2; fail "apt-get install both packages"; }
check_batch_tool
[ "$(quillforge --version)" = "quillforge $version" ] || fail "quillforge --version does not say $version"
man -w quillforge > /dev/null || fail "man -w quillforge finds no manual page"
desktop-file-validate /usr/share/applications/quillforge.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net /usr/share/metainfo/io.github.quillforge.Quillforge.metainfo.xml ||
  fail "appstreamcli validate"

# The window on a virtual screen: started, seen on the screen, then closed (SIGTERM).
# timeout ends the whole thing, whatever happens, within two minutes.
cat > "$work/window.sh" <<'SCRIPT'
#!/usr/bin/env bash
quillforge > "$QF_WORK/window.log" 2>&1 &
pid=$!
for _ in $(seq 1 60); do
  # The main window, by its title and class; Qt's own helper windows have no class.
  if xwininfo -root -tree 2>/dev/null | grep -qF '"Quillforge": ("quillforge" "quillforge")'; then
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null
    exit 0
  fi
  kill -0 "$pid" 2>/dev/null || { echo "the window ended by itself" >&2; exit 1; }
  sleep 1
done
kill -KILL "$pid"
echo "no Quillforge window showed within a minute" >&2
exit 1
SCRIPT
chmod +x "$work/window.sh"
mkdir -p "$work/home"
mkdir -m 700 "$work/home/run"
QF_WORK="$work" timeout -s KILL 120 env HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" \
  XDG_STATE_HOME="$work/home/state" XDG_DATA_HOME="$work/home/data" \
  XDG_CACHE_HOME="$work/home/cache" XDG_RUNTIME_DIR="$work/home/run" \
  xvfb-run -a "$work/window.sh" || { cat "$work/window.log" >&2; fail "the installed window did not start and show"; }

installed_paths quillforge quillforge-batch > "$work/all-paths"
$sudo apt-get remove --purge -y -qq quillforge quillforge-batch > /dev/null
check_removed "$work/all-paths"

echo "The packages install, run, and leave nothing behind: $(basename "$window_deb") $(basename "$batch_deb")"
