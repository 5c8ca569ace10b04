#!/usr/bin/env bash
# The Debian package as an administrator meets it: made by CPack from a built tree, it is named
# voltara_<version>_<arch>.deb; its control data names the maintainer, section, homepage, a short and
# a long description, and the libraries the programs link as dependencies; unpacked into a scratch root
# it holds exactly what the install rules install, under /usr, plus its copyright file, changelog and
# manual pages; the programs run from there, the desktop files pass their validators, and lintian
# reports no error and no warning.
#   tests/package/check-package.sh BUILD-DIR VERSION [FIXTURE-TREE]
# VOLTARA_DEB=FILE inspects that package instead of making one; CMAKE and CPACK name the build's tools.
set -euo pipefail
cmake=${CMAKE:-cmake}
cpack=${CPACK:-cpack}
build=$(cd "$1" && pwd)
version=$2
fixture=${3:-}

for tool in "$cmake" "$cpack" dpkg-deb dpkg-shlibdeps file lintian desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "check-package: $tool is missing (bash scripts/setup.sh --deps-only installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
problem() { echo "check-package: $*" >&2; fail=1; }

arch=$(dpkg --print-architecture)
if [ -n "${VOLTARA_DEB:-}" ]; then
  deb=$VOLTARA_DEB
else
  # The package target's own configuration, with the package and CPack's staging in the scratch folder.
  "$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log" >&2; echo "check-package: cpack failed" >&2; exit 1; }
  deb=$work/out/voltara_${version}_${arch}.deb
  [ -f "$deb" ] || { ls "$work/out" >&2; echo "check-package: cpack made no voltara_${version}_${arch}.deb" >&2; exit 1; }
fi

# Control data.
dpkg-deb --info "$deb" >/dev/null || { echo "check-package: dpkg-deb cannot read $deb" >&2; exit 1; }
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = voltara ] || problem "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || problem "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || problem "Architecture is '$(field Architecture)'"
for name in Maintainer Section Priority Homepage; do
  [ -n "$(field "$name")" ] || problem "no $name field"
done
description=$(field Description)
[ "$(printf '%s\n' "$description" | wc -l)" -ge 3 ] || problem "the description has no long part: $description"
# Every library a program links, found by dpkg-shlibdeps, each with a lowest version.
depends=$(field Depends)
for package in libc6 'libstdc\+\+6' libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libqt6svg6 \
               libsqlite3-0 'libicu[0-9]+' libudev1; do
  printf '%s\n' "$depends" | tr ',' '\n' | grep -Eq "^ *${package} \(>= [^)]+\)$" \
    || problem "Depends does not name ${package//\\/} with a version: $depends"
done
# No sanitizer runtime or development package leaks into the dependencies.
printf '%s\n' "$depends" | grep -Eq 'libasan|libubsan|libtsan|-dev\b' && problem "Depends names a build-only package: $depends"
printf '%s\n' "$(field Recommends)" | grep -q libcanberra0 || problem "Recommends does not name libcanberra0 (the alert sounds)"

# Contents: exactly what the install rules install into a prefix, found under /usr.
root=$work/root
dpkg -x "$deb" "$root"
"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
(cd "$work/prefix" && find . -type f -o -type l | sed 's|^\./|usr/|' | sort) >"$work/installed"
(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$work/packaged"
while read -r path; do problem "$path is installed but not in the package"; done \
  < <(comm -23 "$work/installed" "$work/packaged")
while read -r path; do problem "$path is in the package but no install rule installs it"; done \
  < <(comm -13 "$work/installed" "$work/packaged")
# The files the package exists for; the list of the install rules may grow beyond them.
expected=(
  usr/bin/voltara usr/bin/voltara-widget usr/lib/voltara/plugins/VoltaraWidget.so
  usr/share/applications/com.orlent.voltara.desktop
  usr/share/metainfo/com.orlent.voltara.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/com.orlent.voltara.svg
  usr/share/voltara/sounds/Submarine.wav
  usr/share/doc/voltara/copyright usr/share/doc/voltara/changelog.gz
  usr/share/man/man1/voltara.1.gz usr/share/man/man1/voltara-widget.1.gz
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/com.orlent.voltara.png")
done
for path in "${expected[@]}"; do
  [ -f "$root/$path" ] || problem "$path is not in the package"
done
# The changelog's newest entry is this version's.
if [ -f "$root/usr/share/doc/voltara/changelog.gz" ]; then
  zcat "$root/usr/share/doc/voltara/changelog.gz" | head -n 1 | grep -q "^voltara ($version) " \
    || problem "the changelog's newest entry is not for $version (resources/debian/changelog)"
fi
# Every program in /usr/bin has its manual page.
for program in "$root"/usr/bin/*; do
  name=$(basename "$program")
  [ -f "$root/usr/share/man/man1/$name.1.gz" ] || problem "no manual page for $name"
done

# No installed text file (a configured desktop file, a policy, a page) names the prefix the build was
# configured for: the package installs under /usr, so such a path would point at nothing.
configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
if [ -n "$configured" ] && [ "$configured" != /usr ]; then
  while read -r file; do problem "${file#"$root"/} names $configured, where nothing is installed"; done \
    < <(grep -rIlF -- "$configured/" "$root" || true)
fi

# The programs run from the unpacked tree: stripped, and the widget host finds its plug-in there.
"$root/usr/bin/voltara" --version | grep -qx "voltara $version" || problem "the packaged voltara does not run"
if [ -n "$fixture" ]; then
  set +e
  HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache \
    XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=offscreen \
    timeout 3 "$root/usr/bin/voltara-widget" --power-supply-root "$fixture" 2>"$work/widget.log"
  status=$?
  set -e
  # Still running when stopped, and nothing said about the plug-in: it loaded it and shows the widget.
  if [ $status != 124 ] || grep -q 'plug-in' "$work/widget.log"; then
    cat "$work/widget.log" >&2
    problem "the packaged voltara-widget stopped with $status"
  fi
fi

# The desktop files as the package installs them.
for entry in "$root"/usr/share/applications/*.desktop; do
  desktop-file-validate "$entry" || problem "$(basename "$entry") is not a valid desktop entry"
done
for metainfo in "$root"/usr/share/metainfo/*.xml; do
  appstreamcli validate --no-net --pedantic "$metainfo" >"$work/appstream.log" 2>&1 \
    || { cat "$work/appstream.log" >&2; problem "$(basename "$metainfo") is not valid AppStream metadata"; }
done

# lintian: no error and no warning (an override in the package must say why in a comment).
if ! lintian --fail-on none --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1; then
  cat "$work/lintian.log" >&2
  problem "lintian could not check the package"
elif grep -E '^[EW]: ' "$work/lintian.log" >&2; then
  problem "lintian reports the tags above"
fi

[ $fail = 0 ] && echo "check-package: $(basename "$deb"): $(wc -l <"$work/packaged") files, Depends: $depends"
exit $fail
