#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the main program.
# Until the catalogue application exists, the main program is the qor tool, which shows its help.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release
if [ -x build/tools/qor/qor ]; then
  exec build/tools/qor/qor "$@"
fi
echo "Built everything in build/. No program to start yet."
