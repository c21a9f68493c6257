#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillforge. Arguments go to the program
# (for example a folder to open with).
#
# Without a display, the window opens on Qt's VNC platform instead: connect any VNC
# viewer to localhost:5900 (QF_VNC_PORT chooses another port) to see and use it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
program="${QF_BUILD_DIR:-build}/app/quillforge"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  port="${QF_VNC_PORT:-5900}"
  echo "No display here: Quillforge runs on a virtual screen. Connect a VNC viewer to localhost:${port} to see it." >&2
  exec "$program" -platform "vnc:size=1024x768:port=${port}" "$@"
fi
exec "$program" "$@"
