#!/usr/bin/env bash
# Makes the Windows zip of the batch tool from a cross build, then checks it as a user
# meets it: unpacked into an empty folder, the program runs under Wine from there
# alone, with no DLL beside it.
#   scripts/windows-zip.sh BUILD_DIR   (with WINEPREFIX set up by the caller)
# The zip, quillforge-batch-VERSION-win64.zip, lands in BUILD_DIR/packages/ and holds
#   quillforge-batch.exe   the program, linked statically, without its symbols
#   quillforge-batch.txt   its help text (--help)
#   README.txt             the README
#   LICENSE.txt            the license
#   LICENSE-RE2.txt        the license of RE2, the pattern engine linked into the program
# the texts with Windows line breaks.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$(cd "$1" && pwd)"
exe="$build_dir/batch/quillforge-batch.exe"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")"
name="quillforge-batch-$version-win64"

# The program needs no DLL but Windows' own: no C or C++ runtime, no thread library.
imports="$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')"
if printf '%s\n' "$imports" | grep -v -i -x -E 'kernel32\.dll|msvcrt\.dll|advapi32\.dll|user32\.dll|shell32\.dll|ole32\.dll|bcrypt\.dll|ntdll\.dll|ucrtbase\.dll|api-ms-win-.*\.dll'; then
  echo "FAILED: quillforge-batch.exe needs the DLLs above, which Windows does not have" >&2
  exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/qf-zip-XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir "$work/$name"
# Line feeds become CR LF, for any Windows editor.
crlf() { sed 's/\r\?$/\r/' "$1" > "$2"; }
# The program without its symbols, which make up about half of it.
x86_64-w64-mingw32-strip -o "$work/$name/quillforge-batch.exe" "$exe"
wine "$exe" --help > "$work/help.txt"
crlf "$work/help.txt" "$work/$name/quillforge-batch.txt"
crlf "$root/README.md" "$work/$name/README.txt"
crlf "$root/LICENSE" "$work/$name/LICENSE.txt"
crlf "$build_dir/re2-mingw/LICENSE" "$work/$name/LICENSE-RE2.txt"
mkdir -p "$build_dir/packages"
zip="$build_dir/packages/$name.zip"
rm -f "$zip"
(cd "$work" && zip -q -X -r "$zip" "$name")

# As a user: unpack into an empty folder and run the program from there.
mkdir "$work/user"
(cd "$work/user" && unzip -q "$zip")
listing="$(cd "$work/user/$name" && ls)"
want="$(printf '%s\n' LICENSE-RE2.txt LICENSE.txt README.txt quillforge-batch.exe quillforge-batch.txt)"
if [ "$listing" != "$want" ]; then
  echo "FAILED: the zip holds:" >&2; echo "$listing" >&2
  exit 1
fi
out="$(cd "$work/user/$name" && wine ./quillforge-batch.exe --version | tr -d '\r')"
if [ "$out" != "quillforge-batch $version" ]; then
  echo "FAILED: quillforge-batch.exe --version from the unpacked zip printed: $out" >&2
  exit 1
fi
echo "Windows zip: $zip (its program runs from the unpacked folder alone)"
