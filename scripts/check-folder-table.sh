#!/usr/bin/env bash
# Fails when the folder table of docs/ARCHITECTURE.md and the project's top-level folders (and the
# history/ and app/ sub-folders) disagree: a folder without a row, or a row without a folder.
#   scripts/check-folder-table.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
page=docs/ARCHITECTURE.md
status=0

# Rows: the first cell of each table row under "## Folders", e.g. | `battery/` | ...
mapfile -t rows < <(awk '/^## Folders/{on=1; next} /^## /{on=0} on && /^\| `[^`]+\/`/' "$page" \
                      | sed -E 's/^\| `([^`]+)\/`.*/\1/')
# Sub-folders named in a row's text, e.g. `store/` in the history row.
mapfile -t named < <(awk '/^## Folders/{on=1; next} /^## /{on=0} on' "$page" | grep -o '`[a-z]*/`' | tr -d '`/' | sort -u)

# Membership without a pipe: grep -q quits at its first match, and under pipefail the writer's
# SIGPIPE would then count as a failure.
contains() { local item=$1; shift; local x; for x in "$@"; do [ "$x" = "$item" ] && return 0; done; return 1; }

for dir in $(find . -mindepth 1 -maxdepth 1 -type d ! -name '.*' ! -name 'build*' -printf '%f\n' | sort); do
  contains "$dir" "${rows[@]}" || { echo "$page: no row for the folder $dir/" >&2; status=1; }
done
for row in "${rows[@]}"; do
  [ -d "$row" ] || { echo "$page: a row for $row/, which does not exist" >&2; status=1; }
done
for parent in history app; do
  for sub in $(find "$parent" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort); do
    contains "$sub" "${named[@]}" || { echo "$page: $parent/$sub/ is not named in the folder table" >&2; status=1; }
  done
done
[ $status -eq 0 ] && echo "check-folder-table: ${#rows[@]} folders, all in the table"
exit $status
