#!/usr/bin/env bash
# Runs Landscribe under a virtual X display and saves a screenshot.
#
#   tools/screenshot.sh [options] OUT.png [-- map ...]
#
# Without --program it starts ./run.sh (which builds the program, writes the
# sample data and opens the sample legend when no map is named); the maps
# after "--" are handed to it. Options:
#   --size WxH       screen size (default 1600x1200)
#   --program CMD    start CMD (with the arguments after "--") instead of ./run.sh
#   --timeout SEC    longest wait for the window, building included (default 900)
#   --settle SEC     wait after the window appears, for the first picture (default 5)
#   --no-wm          no window manager (no title bar; windows are not maximised)
# Exit status: 0 saved, 2 the program is not built, 1 any other failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

size=1600x1200
program=""
timeout=900
settle=5
wm=1
out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size="$2"; shift 2 ;;
    --program) program="$2"; shift 2 ;;
    --timeout) timeout="$2"; shift 2 ;;
    --settle) settle="$2"; shift 2 ;;
    --no-wm) wm=0; shift ;;
    --) shift; break ;;
    -*) echo "screenshot: unknown option $1" >&2; exit 1 ;;
    *) if [ -z "$out" ]; then out="$1"; shift; else break; fi ;;
  esac
done
if [ -z "$out" ]; then
  sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 1
fi
case "$size" in
  [0-9]*x[0-9]*) ;;
  *) echo "screenshot: the size must be WIDTHxHEIGHT, not $size" >&2; exit 1 ;;
esac
mkdir -p "$(dirname "$out")"
out="$(cd "$(dirname "$out")" && pwd)/$(basename "$out")"

extra=(xvfb imagemagick x11-utils)
[ "$wm" = 1 ] && extra+=(openbox)
bash tools/deps.sh "${extra[@]}"

work="$(mktemp -d)"
xvfb_pid=""
wm_pid=""
prog_pid=""
# Stops what this script started, by process id (the program runs in a
# session of its own, so its children go with it).
cleanup() {
  if [ -n "$prog_pid" ] && kill -0 "$prog_pid" 2>/dev/null; then
    kill -TERM -- "-$prog_pid" 2>/dev/null || kill -TERM "$prog_pid" 2>/dev/null || true
    for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$prog_pid" 2>/dev/null || break; sleep 0.3; done
    kill -KILL -- "-$prog_pid" 2>/dev/null || true
  fi
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to the descriptor given.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
if [ ! -s "$work/display" ]; then
  echo "screenshot: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
if [ "$wm" = 1 ]; then
  openbox >"$work/wm.log" 2>&1 &
  wm_pid=$!
  sleep 1
fi

if [ -n "$program" ]; then
  cmd=("$program" "$@")
else
  cmd=("$root/run.sh" "$@")
fi
setsid "${cmd[@]}" >"$work/program.log" 2>&1 &
prog_pid=$!

# A window that is viewable and larger than the toolkit's helper windows.
big_and_viewable() {
  xwininfo -id "$1" 2>/dev/null | awk '
    /Width:/ {w = $2} /Height:/ {h = $2} /Map State:/ {m = $3}
    END {exit !(m == "IsViewable" && w >= 200 && h >= 150)}'
}
children() { xwininfo -id "$1" -children 2>/dev/null | awk '/^ +0x/ {print $1}'; }
# A top-level window of the program; under a window manager it is a child
# of the manager's frame.
window_up() {
  local id sub
  for id in $(children "$(xwininfo -root 2>/dev/null | awk '/Window id:/ {print $4}')"); do
    big_and_viewable "$id" || continue
    [ "$wm" = 0 ] && return 0
    for sub in $(children "$id"); do big_and_viewable "$sub" && return 0; done
  done
  return 1
}

waited=0
until window_up; do
  if ! kill -0 "$prog_pid" 2>/dev/null; then
    if [ -z "$program" ] && [ ! -x "$root/build-release/bin/Landscribe" ]; then
      echo "screenshot: build-release/bin/Landscribe is missing: the program is not built yet, no screenshot taken." >&2
      tail -n 5 "$work/program.log" >&2 || true
      exit 2
    fi
    echo "screenshot: the program ended before a window appeared; its output:" >&2
    tail -n 30 "$work/program.log" >&2 || true
    exit 1
  fi
  if [ "$waited" -ge "$timeout" ]; then
    echo "screenshot: no window after ${timeout} s; the program's output:" >&2
    tail -n 30 "$work/program.log" >&2 || true
    exit 1
  fi
  sleep 1
  waited=$((waited + 1))
done
sleep "$settle"
if ! kill -0 "$prog_pid" 2>/dev/null; then
  echo "screenshot: the program ended while its window was drawn; its output:" >&2
  tail -n 30 "$work/program.log" >&2 || true
  exit 1
fi
import -window root "$out"
echo "screenshot: saved $out ($size, display $DISPLAY)"
