#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when missing.
set -euo pipefail

packages=(cmake g++ make qt6-base-dev libgtest-dev libgmock-dev libbenchmark-dev libre2-dev
          xvfb xauth fonts-dejavu-core perl sed git patch)

"$(dirname "$0")/install-missing.sh" "${packages[@]}"
