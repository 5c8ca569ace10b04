#!/usr/bin/env bash
# Fails when a source file includes a header of a library that is built after its own library.
# The libraries and their order are the voltara_subsystem(<target> <folder> ...) calls of the
# project's CMakeLists.txt; a header belongs to the library whose folder is the longest prefix of
# its path. A folder built on its own terms (the widget) states what it may include in a comment of
# any CMakeLists.txt:   # layering: <folder> may include <folder> <folder> ...
#   scripts/check-layering.sh [SOURCE_DIR]
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"

mapfile -t folders < <(grep -ho '^[[:space:]]*voltara_subsystem([[:space:]]*[A-Za-z0-9_]*[[:space:]]\+[A-Za-z0-9_/]*' \
                         CMakeLists.txt | awk '{print $NF}')
if [ ${#folders[@]} -eq 0 ]; then
  echo "check-layering: no voltara_subsystem calls in $root/CMakeLists.txt" >&2
  exit 2
fi

# The index of the library a path lies in (longest matching folder), or -1.
library_of() {
  local path=$1 best=-1 best_len=0 i
  for i in "${!folders[@]}"; do
    local f=${folders[$i]}
    if [[ $path == "$f"/* ]] && [ ${#f} -gt $best_len ]; then
      best=$i; best_len=${#f}
    fi
  done
  echo "$best"
}

status=0
checked=0
for i in "${!folders[@]}"; do
  while IFS= read -r file; do
    [ "$(library_of "$file")" = "$i" ] || continue   # a sub-folder that is a library of its own
    checked=$((checked + 1))
    while IFS=: read -r line header; do
      target=$(library_of "$header")
      if [ "$target" -gt "$i" ]; then
        echo "$file:$line: includes \"$header\" of ${folders[$target]}, which is built after ${folders[$i]}" >&2
        status=1
      fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"' "$file" \
               | sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/')
  done < <(find "${folders[$i]}" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
done

# Folders with an explicit list of what they may include.
while read -r folder allowed; do
  while IFS= read -r file; do
    checked=$((checked + 1))
    while IFS=: read -r line header; do
      ok=0
      for a in $folder $allowed; do [[ $header == "$a"/* ]] && ok=1; done
      # A header beside the file (no folder in its path) or a generated one is the file's own.
      [[ $header != */* || $header == ui_* ]] && ok=1
      if [ $ok = 0 ]; then
        echo "$file:$line: includes \"$header\"; $folder may include only $allowed" >&2
        status=1
      fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"' "$file" \
               | sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/')
  done < <(find "$folder" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
done < <(find . -name CMakeLists.txt -not -path './build*' -exec grep -h '^#[[:space:]]*layering:' {} + \
           | sed -E 's/^#[[:space:]]*layering:[[:space:]]*([^[:space:]]+)[[:space:]]+may include[[:space:]]+/\1 /')

if [ $status -eq 0 ]; then
  echo "check-layering: ${#folders[@]} libraries, $checked files, no include of a later library"
fi
exit $status
