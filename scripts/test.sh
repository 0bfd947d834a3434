#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   scripts/test.sh             release build
#   scripts/test.sh sanitize    the same suite under AddressSanitizer and UBSan
set -euo pipefail
cd "$(dirname "$0")/.."

flavour=${1:-release}
bash scripts/setup.sh
bash scripts/build.sh "$flavour"
dir=build; [ "$flavour" = sanitize ] && dir=build-sanitize
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=1
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
