#!/usr/bin/env bash
# Fails when a source file includes a header of a library that its own library does not depend on.
# The libraries, their folders and their dependencies are the voltara_subsystem(<target> <folder>
# [DEPS ...] [EXCLUDE ...]) calls of the project's CMakeLists.txt, the one list of them; a library may
# include its own headers and those of every library it reaches through DEPS (transitively). A header
# belongs to the library whose folder is the longest prefix of its path; headers outside every
# library's folder (Qt, system, generated) are not checked. A DEPS entry that names a library declared
# later is refused too, so the libraries keep one direction. A folder built on its own terms (the
# widget) states what it may include in a comment of any CMakeLists.txt:
#   # layering: <folder> may include <folder> <folder> ...
#   scripts/check-layering.sh [SOURCE_DIR]
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"

# One line per call: "<target> <folder> <dep> <dep> ...", in the order of the calls; only the
# dependencies that are libraries of this list are kept.
mapfile -t calls < <(
  sed 's/#.*//' CMakeLists.txt | tr '\n' ' ' | grep -o 'voltara_subsystem([^)]*)' \
    | sed -E 's/^voltara_subsystem\(//; s/\)$//' \
    | awk '{ line = $1 " " $2; deps = 0
             for (i = 3; i <= NF; i++) {
               if ($i == "DEPS") { deps = 1; continue }
               if ($i == "EXCLUDE") { deps = 0; continue }
               if (deps) line = line " " $i
             }
             print line }')
if [ ${#calls[@]} -eq 0 ]; then
  echo "check-layering: no voltara_subsystem calls in $root/CMakeLists.txt" >&2
  exit 2
fi

declare -A index_of_target
targets=(); folders=(); declared=()
for i in "${!calls[@]}"; do
  read -r target folder deps <<<"${calls[$i]}"
  targets[$i]=$target; folders[$i]=$folder; declared[$i]=$deps
  index_of_target[$target]=$i
done

status=0
# The libraries each library may include: itself and the closure of its DEPS over earlier calls
# (a dependency is always declared before its dependents, so one pass in call order suffices).
allowed=()
for i in "${!calls[@]}"; do
  set_=" $i "
  for dep in ${declared[$i]}; do
    [ -n "${index_of_target[$dep]+x}" ] || continue   # Qt, SQLite, ICU, ...
    j=${index_of_target[$dep]}
    if [ "$j" -ge "$i" ]; then
      echo "CMakeLists.txt: ${targets[$i]} depends on $dep, which is declared after it" >&2
      status=1
      continue
    fi
    set_+="${allowed[$j]} "
  done
  allowed[$i]=$set_
done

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

includes_of() {
  grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"' "$1" \
    | sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/'
}

checked=0
for i in "${!folders[@]}"; do
  while IFS= read -r file; do
    [ "$(library_of "$file")" = "$i" ] || continue   # a sub-folder that is a library of its own
    checked=$((checked + 1))
    while IFS=: read -r line header; do
      target=$(library_of "$header")
      [ "$target" -ge 0 ] || continue
      if [[ ${allowed[$i]} != *" $target "* ]]; then
        echo "$file:$line: includes \"$header\" of ${folders[$target]}, which ${targets[$i]} does not depend on" >&2
        status=1
      fi
    done < <(includes_of "$file")
  done < <(find "${folders[$i]}" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
done

# Folders with an explicit list of what they may include.
while read -r folder permitted; do
  while IFS= read -r file; do
    checked=$((checked + 1))
    while IFS=: read -r line header; do
      ok=0
      for a in $folder $permitted; do [[ $header == "$a"/* ]] && ok=1; done
      # A header beside the file (no folder in its path) or a generated one is the file's own.
      [[ $header != */* || $header == ui_* ]] && ok=1
      if [ $ok = 0 ]; then
        echo "$file:$line: includes \"$header\"; $folder may include only $permitted" >&2
        status=1
      fi
    done < <(includes_of "$file")
  done < <(find "$folder" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
done < <(find . -name CMakeLists.txt -not -path './build*' -exec grep -h '^#[[:space:]]*layering:' {} + \
           | sed -E 's/^#[[:space:]]*layering:[[:space:]]*([^[:space:]]+)[[:space:]]+may include[[:space:]]+/\1 /')

if [ $status -eq 0 ]; then
  echo "check-layering: ${#folders[@]} libraries, $checked files, every include of a declared dependency"
fi
exit $status
