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
# A Voltara of its own (not handed over to one another script left running), past its welcome.
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME/Voltara" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[General]\nwelcomeWindowShown=true\n' > "$XDG_CONFIG_HOME/Voltara/Companion.conf"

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

# A bar of the day's power history with its popover (a window of its own: the screen, cut to the
# chart window and the popover above it).
xdotool mousemove --window "$window" 222 300
sleep 0.3
xdotool mousemove --window "$window" 223 302
sleep 0.6
SHOT charts-power-popover
convert "$IMAGES/charts-power-popover.png" -crop 680x500+180+80 +repage "$IMAGES/charts-power-popover.png"
xdotool mousemove 5 5

# The switch: charge history, then health history.
for view in charge health; do
  case $view in charge) x=320 ;; health) x=396 ;; esac
  xdotool mousemove --window "$window" "$x" 42 click 1
  sleep 1.5
  SHOT "charts-$view" "$window"
done
