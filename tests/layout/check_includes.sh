#!/usr/bin/env bash
# Fails when a file under src/ includes a header from a folder it may not use.
# Every library includes from src/, so only this check keeps the layers
# pointing one way. Prints each offending include.
#
# usage: check_includes.sh SRC_DIR
set -uo pipefail
src=${1:?usage: check_includes.sh SRC_DIR}

# The folders each folder may include from, besides itself.
allowed() {
  case $1 in
    base)     echo "" ;;
    wav)      echo "base" ;;
    project)  echo "base" ;;
    tools)    echo "base project" ;;
    ops)      echo "base project tools wav" ;;
    formula)  echo "base project tools wav ops" ;;
    settings) echo "base project" ;;
    app)      echo "base project tools wav ops formula" ;;
    report)   echo "base wav" ;;
    batch)    echo "base project wav" ;;
    join)     echo "base project wav" ;;
    cli)      echo "base project tools wav ops formula settings app report batch join" ;;
    toolkit)  echo "base" ;;
    res)      echo "toolkit" ;;
    window)   echo "base project tools wav ops formula settings app report batch join toolkit res" ;;
    encoders) echo "base wav" ;;
    *)        echo "UNKNOWN" ;;
  esac
}

status=0
while IFS= read -r -d '' file; do
  rel=${file#"$src"/}
  folder=${rel%%/*}
  may=$(allowed "$folder")
  if [ "$may" = UNKNOWN ]; then
    echo "$rel: folder $folder has no place in the layer order (add it to tests/layout/check_includes.sh)"
    status=1
    continue
  fi
  while IFS= read -r hit; do
    line=${hit%%:*}
    target=$(sed -E 's/.*#[[:space:]]*include[[:space:]]*"([^"/]+)\/.*/\1/' <<<"$hit")
    [ "$target" = "$folder" ] && continue
    case " $may " in *" $target "*) continue ;; esac
    echo "$rel:$line: $folder/ may not include from $target/: ${hit#*:}"
    status=1
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' "$file")
done < <(find "$src" -mindepth 2 -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

exit $status
