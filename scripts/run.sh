#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillforge.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
if [ ! -x "${QF_BUILD_DIR:-build}/app/quillforge" ]; then
  echo "The engine is built; the Quillforge window is not there yet." >&2
  exit 0
fi
exec "${QF_BUILD_DIR:-build}/app/quillforge" "$@"
