#!/usr/bin/env bash
# Runs many clean sessions of the desktop program and counts the leak warnings they end with.
# A clean session opens the samples, switches the bookmark mode, runs the batch dialog over
# them and closes the window: it releases everything, so every session must end with
# "live blocks at exit: 0" and no box.
#
#   tools/leak_sessions.sh [OFFSCREEN_RUNS] [XVFB_RUNS] [DISPLAY_NUMBER]
#
# Defaults: 500 sessions on the offscreen platform, then 50 under Xvfb on display :99 (skipped
# when Xvfb is missing). Needs a build with the test automation (build/bin/folioscope, or the
# executable named by FOLIOSCOPE_GUI). Exits 1 when any session warned, failed or hung.
set -uo pipefail
cd "$(dirname "$0")/.."

offscreen_runs="${1:-500}"
xvfb_runs="${2:-50}"
display=":${3:-99}"
gui="${FOLIOSCOPE_GUI:-build/bin/folioscope}"
[ -x "$gui" ] || { echo "no executable at $gui (build it first)" >&2; exit 2; }

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/pdfs/sub"
cp samples/plain-letter.pdf "$work/pdfs/a.pdf"
cp samples/japanese-outline.pdf "$work/pdfs/sub/b.pdf"
cp samples/encrypted.pdf "$work/pdfs/c.pdf"
script="open:$work/pdfs/a.pdf;open:$work/pdfs/sub/b.pdf;action:B2;open:$work/pdfs/c.pdf"
script+=";batch:$work/pdfs|$work/out.csv;action:B1;open:$work/pdfs/a.pdf;close"

# One session; prints "ok", "box N" or "failed".
run_session() {
  local err="$work/err.txt"
  rm -f "$work/out.csv" "$work/out.log"  # the save dialog would ask before replacing them
  FOLIOSCOPE_TEST_SCRIPT="$script" FOLIOSCOPE_TEST_CLOSE_BOXES=1 FOLIOSCOPE_TEST_PRINT_COUNT=1 \
    HOME="$work" timeout 60 "$gui" > /dev/null 2> "$err"
  local status=$?
  local count
  count="$(sed -n 's/^live blocks at exit: //p' "$err")"
  if [ "$status" -ne 0 ] || [ -z "$count" ]; then
    echo "failed (exit $status)"
    sed 's/^/    /' "$err" >&2
  elif [ "$count" != 0 ] || grep -q 'メモリーリークエラー' "$err"; then
    echo "box $count"
  else
    echo ok
  fi
}

# Runs `runs` sessions on the platform set in the environment; prints the tally.
run_many() {
  local label="$1" runs="$2" boxes=0 failures=0 outcome
  for ((i = 1; i <= runs; i++)); do
    outcome="$(run_session)"
    case "$outcome" in
      ok) ;;
      box*) boxes=$((boxes + 1)); echo "$label session $i: $outcome" ;;
      *) failures=$((failures + 1)); echo "$label session $i: $outcome" ;;
    esac
  done
  echo "$label: $runs sessions, $boxes boxes, $failures failures"
  [ "$boxes" -eq 0 ] && [ "$failures" -eq 0 ]
}

result=0
QT_QPA_PLATFORM=offscreen run_many offscreen "$offscreen_runs" || result=1

if [ "$xvfb_runs" -gt 0 ]; then
  if command -v Xvfb > /dev/null; then
    # -noreset: otherwise the server resets whenever a session's program leaves, and the next
    # one, connecting meanwhile, is refused. -displayfd: the display's number is written once
    # the server takes connections, so nothing waits a guessed time.
    ready="$work/display"
    Xvfb "$display" -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3> "$ready" \
      > /dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 300); do
      [ -s "$ready" ] && break
      kill -0 "$xvfb_pid" 2> /dev/null || break
      sleep 0.1
    done
    [ -s "$ready" ] || { echo "Xvfb did not start on $display" >&2; exit 1; }
    (unset QT_QPA_PLATFORM WAYLAND_DISPLAY; DISPLAY="$display" run_many "xvfb $display" "$xvfb_runs") ||
      result=1
  else
    echo "Xvfb is not installed: the X sessions were skipped"
  fi
fi
exit "$result"
