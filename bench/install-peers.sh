#!/usr/bin/env bash
# Installs the tools the benchmarks measure the batch tool against, when missing:
# sd (edits), fd-find and ripgrep (listing). Only the benchmarks need them.
set -euo pipefail
missing=()
for p in sd fd-find ripgrep; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}"
