#!/usr/bin/env bash
# The history chart window, opened with `voltara --history` on a demonstration history: each of its
# three views once, and a bar's popover.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

bash "$here/make-demo-history.sh" "$work/picked" 60 >/dev/null
"$VOLTARA" import "$work/picked" --store "$work/history.sqlite" >/dev/null
export VOLTARA_STORE=$work/history.sqlite

"$VOLTARA" --history --power-supply-root "$FIXTURES/charge_discharging" >/dev/null 2>&1 & pid=$!
window=
for _ in $(seq 100); do
  window=$(xdotool search --name '^Power History$' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "20-charts: the chart window did not open" >&2; exit 1; }
xdotool windowmove "$window" 200 120
sleep 1.5
SHOT charts-power "$window"

# A bar of the day's power history with its popover (a window of its own, so the whole screen).
xdotool mousemove --window "$window" 330 200
sleep 0.3
xdotool mousemove --window "$window" 332 202
sleep 0.6
SHOT charts-power-popover
xdotool mousemove 5 5

# The switch: charge history, then health history.
for view in charge health; do
  case $view in charge) x=320 ;; health) x=396 ;; esac
  xdotool mousemove --window "$window" "$x" 42 click 1
  sleep 1.5
  SHOT "charts-$view" "$window"
done
