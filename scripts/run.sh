#!/usr/bin/env bash
# Installs what is missing, builds, and starts Marquee. Arguments go to the program (one optional
# argument: the catalogue file to open instead of ~/.local/share/marquee/videos.QOR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release marquee qor >/dev/null
exec build/app/marquee "$@"
