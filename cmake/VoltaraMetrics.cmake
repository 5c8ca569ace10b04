# The example systemd user units that run `voltara export` once a minute, for laptops where the tray
# application does not write the metrics itself. Installed where systemd looks for user units of the
# prefix (/usr/lib/systemd/user for /usr), not enabled: `systemctl --user enable --now
# voltara-metrics.timer` turns them on.
include(GNUInstallDirs)

# The folder node_exporter's Debian package reads; the same as QVUserDefaults::kDefaultTextfileMetricsFolder.
set(VOLTARA_DEFAULT_TEXTFILE_DIR /var/lib/prometheus/node-exporter)
# Relative to the prefix, so an install into another prefix (or a package's staging root) carries them.
set(VOLTARA_SYSTEMD_USER_UNIT_DIR lib/systemd/user CACHE STRING
  "Where the example systemd user units are installed, relative to the prefix")
configure_file(${CMAKE_SOURCE_DIR}/resources/systemd/voltara-metrics.service.in
  ${CMAKE_BINARY_DIR}/voltara-metrics.service @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/voltara-metrics.service ${CMAKE_SOURCE_DIR}/resources/systemd/voltara-metrics.timer
  DESTINATION ${VOLTARA_SYSTEMD_USER_UNIT_DIR})
