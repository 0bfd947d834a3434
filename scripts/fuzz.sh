#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz/, writes their seed corpus and
# runs each target for a bounded time. Exits non-zero on a finding, naming the input that shows it.
#   QOR_FUZZ_SECONDS   run time of each target (default 60)
#   QOR_FUZZ_TARGETS   the targets to run (default: all of them)
# The corpus a run grows is kept in build-fuzz/corpus/TARGET, so later runs go on from it; the
# seeds are written anew every run. Findings land in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

seconds=${QOR_FUZZ_SECONDS:-60}
targets=(${QOR_FUZZ_TARGETS:-open_database check_database definitions filter statement})

# clang and its libFuzzer runtime, besides what the normal build needs.
bash scripts/setup.sh
packages=(clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOR_BUILD_FUZZ=ON \
  -DQOR_BUILD_TESTS=OFF -DQOR_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" --target qor_fuzz_seeds "${targets[@]/#/qor_fuzz_}"

seeds="$dir/seeds"
rm -rf "$seeds"
"$dir/fuzz/qor_fuzz_seeds" "$seeds/databases" "$seeds/definitions"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$dir/findings"
status=0
for target in "${targets[@]}"; do
  corpus="$dir/corpus/$target"
  case "$target" in
    definitions) seed="$seeds/definitions" ;;
    filter) seed=fuzz/corpus/filter ;;
    statement) seed=fuzz/corpus/statement ;;
    *) seed="$seeds/databases" ;;
  esac
  mkdir -p "$corpus"
  echo "== qor_fuzz_$target for ${seconds} s"
  log="$dir/findings/$target.log"
  # -timeout: one input that runs longer is a hang; -rss_limit_mb also bounds single allocations.
  if ! "$dir/fuzz/qor_fuzz_$target" "$corpus" "$seed" -max_total_time="$seconds" \
      -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
      -artifact_prefix="$dir/findings/$target-" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "qor_fuzz_$target found a fault; log: $log" >&2
    grep -o "Test unit written to .*" "$log" >&2 || true
    status=1
  else
    grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)" "$log" || true
  fi
done
exit $status
