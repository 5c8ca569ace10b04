#!/usr/bin/env bash
# The main window on a real X desktop (Xvfb, openbox, trayer as the tray at the bottom of the
# screen), driven with xdotool and read back through AT-SPI:
#   - a click on the tray icon drops the window docked over the icon, with the fixture's values;
#   - a second click hides it; a click on another window hides it;
#   - detached and moved, it comes back to that place after a restart;
#   - the settings menu's "Reset Window Position" centres it;
#   - `voltara --touch-bar` started beside it hands over: the running one shows the strip.
# Usage: main-window.sh VOLTARA FIXTURES. Exits 77 (skipped) when a desktop tool is missing.
set -euo pipefail
# VOLTARA_TEST_TRACE=1 traces every command with the time.
if [ -n "${VOLTARA_TEST_TRACE:-}" ]; then PS4='+ $(date +%T.%N | cut -c1-12) '; set -x; fi
voltara=$1
fixtures=$2
here=$(cd "$(dirname "$0")" && pwd)

# The system's Python, which has the accessibility bindings (not a user's own Python).
python=/usr/bin/python3
[ -x "$python" ] || python=python3
for tool in Xvfb openbox trayer xdotool xwininfo xmessage dbus-launch "$python"; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is missing (bash scripts/setup.sh --deps-only installs it)"; exit 77; }
done
"$python" -c 'import pyatspi' 2>/dev/null || { echo "SKIPPED: python3-pyatspi is missing (bash scripts/setup.sh --deps-only installs it)"; exit 77; }

work=$(mktemp -d)
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
       XDG_RUNTIME_DIR=$work/run XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$XDG_CONFIG_HOME/Voltara" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# The companion's welcome window belongs to the first launch only; the window starts hidden and docked.
printf '[General]\nwelcomeWindowShown=true\n' > "$XDG_CONFIG_HOME/Voltara/Companion.conf"
printf '[General]\nisDocked=true\nhideWindowAtStartup=true\n' > "$XDG_CONFIG_HOME/Voltara/Voltara.conf"

pids=()
app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

for n in $(seq 40 79); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { display=:$n; break; }; done
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
export DISPLAY=$display
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
eval "$(dbus-launch --sh-syntax)"; pids+=("$DBUS_SESSION_BUS_PID")
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 & pids+=($!)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 QT_QPA_PLATFORM=xcb
# The window's show, hide and focus trace goes to the log that a failure prints.
export QT_LOGGING_RULES="voltara.window.debug=true"
openbox >/dev/null 2>&1 & pids+=($!)
start_tray() { trayer --edge bottom --align right --widthtype request --height 22 --transparent false >>"$work/trayer.log" 2>&1 & pids+=($!); }
start_tray

fail() { echo "FAILED: $*"; sed "s/^/voltara: /" "$work/voltara.log" 2>/dev/null || true; exit 1; }
# Waits up to 20 s for a command to succeed (a busy machine starts programs slowly).
wait_for() { for _ in $(seq 200); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }
# (A window that closes while the tree is walked makes xwininfo fail: walk it again.)
window_tree() { local tree; for _ in 1 2 3 4 5; do tree=$(xwininfo -root -tree 2>/dev/null) && { echo "$tree"; return 0; }; sleep 0.1; done; return 1; }
tray_up() { window_tree | grep '"panel": ("panel" "trayer")' >/dev/null; }
# Now and then the tray does not come up on a busy machine: it gets a second start.
wait_for tray_up || { start_tray; wait_for tray_up; } || { cat "$work/trayer.log"; fail "the tray does not start"; }
# The tray icon's window and the main window are both named "Voltara": the icon is the small one.
voltara_windows() { window_tree | awk '/ "Voltara": \(/{print $1}'; }
viewable() { xwininfo -id "$1" 2>/dev/null | grep IsViewable >/dev/null; }
width_of() { xwininfo -id "$1" | awk '/Width:/{print $NF}'; }
main_window() { for w in $(voltara_windows); do viewable "$w" && [ "$(width_of "$w")" -ge 100 ] && { echo "$w"; return 0; }; done; return 0; }
tray_icon() { for w in $(voltara_windows); do viewable "$w" && [ "$(width_of "$w")" -lt 100 ] && { echo "$w"; return 0; }; done; return 1; }
window_shown() { [ -n "$(main_window)" ]; }
window_hidden() { [ -z "$(main_window)" ]; }
# Reads a window's place and size into GX GY GW GH. An empty id must never reach xwininfo: without
# one it waits for a click that picks the window.
measure() {
  GX= GY= GW= GH=
  [ -n "$1" ] || fail "no window to measure: $2"
  read -r GX GY GW GH < <(xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}') || true
  [ -n "$GH" ] || fail "the window $1 cannot be measured: $2"
}
click_icon() {
  measure "$(tray_icon || true)" "tray icon"; ix=$GX iy=$GY iw=$GW ih=$GH
  xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 1
}
start_app() {
  "$voltara" --power-supply-root "$fixtures/shell-battery-42" >"$work/voltara.log" 2>&1 &
  app=$!
  wait_for tray_icon || fail "no tray icon"
  sleep 0.5
}
# Ends Voltara as a session does (SIGTERM); one that does not end within 10 s is a failure, shown
# with its threads' stacks when gdb is there.
stop_app() {
  kill "$app"
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$app" 2>/dev/null; then
    command -v gdb >/dev/null && gdb -p "$app" -batch -ex "thread apply all bt" 2>&1 | grep -E '^(#|Thread)' | head -80
    kill -9 "$app"
    fail "voltara does not end on SIGTERM"
  fi
  wait "$app" 2>/dev/null || true
  app=
}

start_app

# 1. Docked over the icon (the tray is at the bottom), centred on it, with the fixture's values.
click_icon
wait_for window_shown || fail "the window does not show on a click"
sleep 0.4
measure "$(tray_icon || true)" "tray icon"; ix=$GX iy=$GY iw=$GW ih=$GH
measure "$(main_window)" "main window"; wx=$GX wy=$GY ww=$GW wh=$GH
echo "icon $ix $iy ${iw}x$ih, window $wx $wy ${ww}x$wh"
[ $((wy + wh)) -le "$iy" ] || fail "the docked window does not stand on the icon"
[ $((wy + wh)) -ge $((iy - 2)) ] || fail "the docked window is not on the icon's top edge"
centre=$((wx + ww / 2)); icon_centre=$((ix + iw / 2))
[ "$centre" = "$icon_centre" ] || [ $((wx + ww)) -eq 1280 ] || fail "the docked window is not centred on the icon"
"$python" "$here/read-window.py" > "$work/values.txt" || fail "the window cannot be read through AT-SPI"
cat "$work/values.txt"
for expected in "Charge=42%" "Current Charge=1680 mAh" "Cycles=0" "Time Remaining=" "Power History"; do
  grep -qF "$expected" "$work/values.txt" || fail "the window does not show '$expected'"
done

echo "step 2: a second click"
# 2. A second click hides it.
click_icon
wait_for window_hidden || fail "a second click does not hide the window"

echo "step 3: another window"
# 3. A click on another window hides it.
click_icon
wait_for window_shown || fail "the window does not show again"
sleep 0.4
# xmessage is a window that never takes the keyboard focus unless asked to (Xt's input hint); an
# application window takes it.
xmessage -xrm '*input: true' -geometry +100+100 "another window" & other=$!
# (A search that meets a window closing under it fails: it is made again.)
other_window() { xdotool search --onlyvisible --name '^xmessage$' 2>/dev/null | head -1 | grep .; }
other_id=
for _ in $(seq 200); do other_id=$(other_window || true); [ -n "$other_id" ] && break; sleep 0.1; done
[ -n "$other_id" ] || fail "no other window"
measure "$other_id" "other window"; ox=$GX oy=$GY ow=$GW oh=$GH
# A person looks at a new window before clicking it; a click in its first instant can reach the
# window manager before the window is ready for the focus.
sleep 0.5
xdotool mousemove $((ox + 10)) $((oy + 10)) click 1
wait_for window_hidden || fail "the window stays open when another window is clicked"
kill "$other" 2>/dev/null || true
# (A click within 0.3 s of a hide on focus loss counts as the click that took the focus.)
sleep 0.5

echo "step 4: detach, move, restart"
# 4. Detach, move, restart: back where it was left.
click_icon
wait_for window_shown || fail "the window does not show for detaching"
sleep 0.4
measure "$(main_window)" "main window"; wx=$GX wy=$GY ww=$GW wh=$GH
xdotool mousemove $((wx + 18)) $((wy + 18)) click 1   # the dock button
sleep 0.5
xdotool windowmove "$(main_window)" 200 150
sleep 0.5
measure "$(main_window)" "main window"; mx=$GX my=$GY
stop_app
grep -q 'isDocked=false' "$XDG_CONFIG_HOME/Voltara/Voltara.conf" || fail "detaching is not remembered"
start_app
click_icon
wait_for window_shown || fail "the window does not show after the restart"
sleep 0.4
measure "$(main_window)" "main window"; rx=$GX ry=$GY
echo "moved to $mx $my, after the restart $rx $ry"
[ "$rx $ry" = "$mx $my" ] || fail "the detached window does not come back where it was left"

# 5. The settings menu's "Reset Window Position" centres it: the Settings button opens the menu,
# the keyboard walks past the three battery rows and Preferences.
measure "$(main_window)" "main window"; wx=$GX wy=$GY ww=$GW wh=$GH
xdotool mousemove $((wx + ww - 18)) $((wy + 18)) click 1
sleep 0.5
xdotool key Down Down Down Down Down Return
sleep 0.5
measure "$(main_window)" "main window"; cx=$GX cy=$GY cw=$GW ch=$GH
echo "after reset $cx $cy ${cw}x$ch"
[ $((cx + cw / 2 - 640)) -ge -2 ] && [ $((cx + cw / 2 - 640)) -le 2 ] || fail "the window is not centred across"

echo "step 6: --touch-bar beside it"
# 6. A second launch with --touch-bar hands over and exits; the running Voltara shows the strip.
strip_shown() { xdotool search --onlyvisible --name '^Voltara Touch Bar$' 2>/dev/null | grep . >/dev/null; }
timeout 20 "$voltara" --touch-bar >>"$work/voltara.log" 2>&1 || fail "voltara --touch-bar beside a running Voltara fails"
wait_for strip_shown || fail "the running Voltara does not show the touch bar strip"
stop_app
echo "PASSED"
