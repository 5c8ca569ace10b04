#!/usr/bin/env bash
# Installs a build into a fresh prefix and checks what a desktop needs from it: the programs (the
# widget's too when it was built), the sounds, the desktop entry whose Exec lines name installed
# programs, the icon at every size, the AppStream metadata whose screenshots are in docs/images, and
# the example systemd user units for the metrics.
#   scripts/check-install.sh [BUILD-DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail=0
need() { [ -e "$prefix/$1" ] || { echo "check-install: $1 is not installed" >&2; fail=1; }; }
need bin/voltara
need libexec/voltara-charge-limit
need share/polkit-1/actions/com.orlent.voltara.set-charge-limit.policy
need share/voltara/sounds
need share/applications/com.orlent.voltara.desktop
need share/metainfo/com.orlent.voltara.metainfo.xml
need share/icons/hicolor/scalable/apps/com.orlent.voltara.svg
for size in 16 22 24 32 48 64 128 256; do
  need "share/icons/hicolor/${size}x${size}/apps/com.orlent.voltara.png"
done
need lib/systemd/user/voltara-metrics.service
need lib/systemd/user/voltara-metrics.timer
if [ -n "$(find "$build" -maxdepth 2 -type f -name voltara-widget -perm -u+x)" ]; then
  need bin/voltara-widget
fi

# The installed program runs from the prefix.
"$prefix/bin/voltara" --version | grep -q '^voltara ' || { echo "check-install: the installed voltara does not run" >&2; fail=1; }

# Every Exec line starts a program that was installed.
while read -r program; do
  [ -x "$prefix/bin/$program" ] || { echo "check-install: Exec names $program, which is not installed" >&2; fail=1; }
done < <(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$prefix/share/applications/com.orlent.voltara.desktop")

# The polkit action names the helper where it was installed (pkexec runs nothing else under it).
policy_exec=$(sed -n 's|.*org.freedesktop.policykit.exec.path">\([^<]*\)<.*|\1|p' \
  "$prefix/share/polkit-1/actions/com.orlent.voltara.set-charge-limit.policy")
[ "$(basename "$policy_exec")" = voltara-charge-limit ] \
  || { echo "check-install: the polkit action names $policy_exec, not the helper" >&2; fail=1; }
# The metrics unit starts an installed program with the command it has, and nothing was left unconfigured.
unit="$prefix/lib/systemd/user/voltara-metrics.service"
if [ -f "$unit" ]; then
  exec_line=$(sed -n 's/^ExecStart=//p' "$unit")
  [ -x "$prefix/bin/${exec_line%% *}" ] || { echo "check-install: ExecStart names ${exec_line%% *}, which is not installed" >&2; fail=1; }
  "$prefix/bin/voltara" export --help | grep -q -- '--textfile-dir' || { echo "check-install: voltara export has no --textfile-dir" >&2; fail=1; }
  ! grep -q '@' "$unit" || { echo "check-install: $unit has an unconfigured @VARIABLE@" >&2; fail=1; }
fi

# The screenshots the metadata names exist.
while read -r image; do
  [ -f "$root/docs/images/$image" ] || { echo "check-install: screenshot $image is not in docs/images" >&2; fail=1; }
done < <(sed -n 's|.*<image>.*/\([^/]*\)</image>.*|\1|p' "$prefix/share/metainfo/com.orlent.voltara.metainfo.xml")

[ $fail = 0 ] && echo "check-install: everything in place under a fresh prefix"
exit $fail
