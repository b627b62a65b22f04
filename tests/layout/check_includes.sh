#!/usr/bin/env bash
# Fails when a file under src/ includes a header from a folder it may not use.
# Every library includes from src/, so only this check keeps the layers
# pointing one way. Prints each offending include.
#
# usage: check_includes.sh SRC_DIR
set -uo pipefail
src=${1:?usage: check_includes.sh SRC_DIR}

# The folders each folder may include from, besides itself (sets `may`;
# no subshell, as it runs once per include).
allowed() {
  case $1 in
    base)     may="" ;;
    wav)      may="base" ;;
    project)  may="base" ;;
    tools)    may="base project" ;;
    ops)      may="base project tools wav" ;;
    formula)  may="base project tools wav ops separation" ;;
    settings) may="base project" ;;
    app)      may="base project tools wav ops formula separation report join encoders" ;;
    report)   may="base wav" ;;
    batch)    may="base project wav" ;;
    join)     may="base project wav" ;;
    separation) may="base wav" ;;
    cli)      may="base project tools wav ops formula settings app report batch join separation" ;;
    toolkit)  may="base" ;;
    res)      may="toolkit" ;;
    window)   may="base project tools wav ops formula settings app report batch join separation encoders toolkit res" ;;
    encoders) may="base wav project tools" ;;
    *)        may="UNKNOWN" ;;
  esac
}

status=0
# Every folder must have a place in the order, even one without includes.
while IFS= read -r -d '' file; do
  rel=${file#"$src"/}
  folder=${rel%%/*}
  allowed "$folder"
  if [ "$may" = UNKNOWN ]; then
    echo "$rel: folder $folder has no place in the layer order (add it to tests/layout/check_includes.sh)"
    status=1
  fi
done < <(find "$src" -mindepth 2 -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

# One grep over the tree, and the folder of each include taken in the shell
# itself: a process per file or per include made the check take half a minute.
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  rel=${file#"$src"/}
  folder=${rel%%/*}
  allowed "$folder"
  [ "$may" = UNKNOWN ] && continue
  [[ $rest =~ include[[:space:]]*\"([^\"/]+)/ ]] || continue
  target=${BASH_REMATCH[1]}
  [ "$target" = "$folder" ] && continue
  case " $may " in *" $target "*) continue ;; esac
  echo "$rel:$line: $folder/ may not include from $target/: ${rest#*:}"
  status=1
done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' "$src")

exit $status
