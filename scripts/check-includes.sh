#!/usr/bin/env bash
# Fails when a source includes a header across the layout's boundaries (scripts/layers.txt), or
# when anything but app/ and platform/widgets/ includes Qt. Tests, fuzz targets and benchmarks
# outside the listed folders are not checked: a test of a layer includes that layer.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed
while IFS= read -r line; do
  line=${line%%#*}
  [[ $line == *:* ]] || continue
  allowed[${line%%:*}]=${line#*:}
done < scripts/layers.txt

failures=0
while IFS= read -r file; do
  # The longest rule prefix that names this file's path.
  rule=""
  for prefix in "${!allowed[@]}"; do
    # A rule names a folder, or (ending in a file name's start) the files of one class.
    if [[ $file == "$prefix"/* || ( $prefix == */QOR* && $file == "$prefix"* ) ]]; then
      (( ${#prefix} > ${#rule} )) && rule=$prefix
    fi
  done
  [ -n "$rule" ] || continue
  folder=$(dirname "$file")
  while IFS=: read -r lineNo text; do
    if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      header=${BASH_REMATCH[1]}
      [[ $(dirname "$header") == "$folder" ]] && continue
      ok=0
      for prefix in ${allowed[$rule]}; do
        if [[ $header == "$prefix" || $header == "$prefix"/* ]]; then ok=1; break; fi
      done
      if (( !ok )); then
        echo "$file:$lineNo: includes $header, which $rule/ may not use (scripts/layers.txt)"
        failures=$((failures + 1))
      fi
    elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(Q[A-Za-z]*)[/\>] ]]; then
      if [[ $file != app/* && $file != platform/widgets/* ]]; then
        echo "$file:$lineNo: includes Qt (${BASH_REMATCH[1]}); only app/ and platform/widgets/ may"
        failures=$((failures + 1))
      fi
    fi
  done < <(grep -n '#[[:space:]]*include' "$file" || true)
done < <(git ls-files '*.h' '*.cpp' '*.hpp' '*.cc')

if (( failures )); then
  echo "check-includes: $failures include(s) cross the layout's boundaries"
  exit 1
fi
echo "check-includes: every include follows the layout"
