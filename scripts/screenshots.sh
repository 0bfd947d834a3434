#!/usr/bin/env bash
# Starts Marquee under Xvfb on a sample catalogue and saves a PNG of the main window on each of its
# three views, of its other windows, and of the first page of both printed layouts of the whole
# catalogue (saved as PDF from the print dialog, rendered with pdftoppm), so that anyone can look
# at what a person sees.
#   scripts/screenshots.sh [OUTPUT_FOLDER]     (default build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release marquee qor >/dev/null

out=$(realpath -m "${1:-build/screenshots}")
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
  # The program first, then its display.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; sleep 0.2; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The sample catalogue, and settings that skip the first-run tutorial (it would open a browser).
catalogue="$work/videos.QOR"
build/tools/qor/qor create --catalogue "$catalogue" >/dev/null
build/tools/qor/qor import "$catalogue" Details scripts/sample-catalogue.csv >/dev/null
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_CONFIG_HOME/marquee"
printf '[Startup]\nStartTut=0\n' > "$XDG_CONFIG_HOME/marquee/MRQ4100.ini"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display QT_QPA_PLATFORM=xcb
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# The program runs in an empty folder, where the print dialog's file box starts.
mkdir -p "$work/pdf"
repo=$PWD
(cd "$work/pdf" && exec "$repo/build/app/marquee" "$catalogue") &
pids+=($!)
window=$(xdotool search --sync --onlyvisible --name '^Marquee$' | head -1)
sleep 2.5 # the splash window closes 1500 ms after the main window shows
xdotool windowfocus --sync "$window" 2>/dev/null || true

# Keys typed into the main window (focused first: there is no window manager to do it).
keys() { xdotool windowfocus --sync "$window" 2>/dev/null || true; xdotool key "$@"; }
shot() { sleep 0.7; import -window "$window" "$out/$1.png"; echo "$out/$1.png"; }
# A window of its own, found by its caption, then closed with its key.
shot_window() {
  local name=$1 caption=$2 close=$3 id
  id=$(xdotool search --sync --onlyvisible --name "$caption" | head -1)
  sleep 0.7
  import -window "$id" "$out/$name.png"
  echo "$out/$name.png"
  xdotool windowfocus --sync "$id" 2>/dev/null || true
  xdotool key "$close"
  sleep 0.3
}

shot main-start
# The category view: a right click on the category list chooses its first category.
xdotool mousemove --window "$window" 60 190 click 3
sleep 0.3; xdotool key Escape
shot main-category
# The other views through the View menu.
keys alt+v a
shot main-all-entries
keys alt+v m
shot main-marked
# The entry's other pages.
keys alt+v d
shot entry-details
keys alt+v v
shot entry-av
keys alt+v s
shot entry-stars
keys alt+v o
# The other windows.
keys ctrl+f
shot_window find 'Find Video' Escape
keys alt+v t
shot_window master 'Marquee Master View' Escape
keys alt+s p
shot_window preferences '^Preferences$' Escape
keys alt+s s
shot_window internet 'Internet Search' Escape
keys alt+h a
shot_window about 'About Marquee' Escape

# Both layouts of the entire library through "Save as PDF...". The print dialog has no window
# manager's frame here; the clicks are offsets from its top left corner: the layout choice, "Entire
# Library", then "Save as PDF...". The file box gets a bare name (without the letter "p", which
# its completer may swallow); the dialog adds ".pdf".
report() {
  local name=$1 file=$2 layoutX=$3
  local pdf="$work/pdf/$file.pdf" dialog
  # The "Print" tool button, last of the eight across the top.
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + WIDTH - 27)) $((Y + 50)) click 1
  dialog=$(xdotool search --sync --onlyvisible --name '^Marquee Print Preferences$' | head -1)
  sleep 0.5
  if [ "$name" = report-simple ]; then import -window "$dialog" "$out/print.png"; echo "$out/print.png"; fi
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  xdotool mousemove $((X + layoutX)) $((Y + 28)) click 1
  sleep 0.2
  xdotool mousemove $((X + 29)) $((Y + 232)) click 1
  sleep 0.2
  xdotool mousemove $((X + 322)) $((Y + 271)) click 1
  sleep 1
  xdotool key ctrl+a
  xdotool type --delay 40 "$file"
  xdotool key Return
  for _ in $(seq 100); do
    [ -s "$pdf" ] && ! xdotool search --onlyvisible --name '^Marquee Print Preferences$' >/dev/null && break
    sleep 0.1
  done
  pdftoppm -f 1 -l 1 -r 96 -png -singlefile "$pdf" "$out/$name"
  echo "$out/$name.png"
}
report report-simple list 80
report report-detailed details 348
