#!/usr/bin/env bash
# Puts beside kelmfare.exe in DIR what it needs to run on Windows: Qt's DLLs (found by
# objdump, recursively), the windows and offscreen platform plugins, the Windows style,
# and the compiler's runtime DLLs.
#   bash tools/windows/deploy.sh DIR QTDIR
set -euo pipefail
DIR=$1
QT=$2
TRIPLE=x86_64-w64-mingw32
GCCDIR=$(dirname "$($TRIPLE-g++-posix -print-libgcc-file-name)")
SEARCH=("$QT/bin" "$QT/mingw-runtime" "$GCCDIR" "/usr/$TRIPLE/lib")
mkdir -p "$DIR/platforms" "$DIR/styles"
cp "$QT/plugins/platforms/qwindows.dll" "$QT/plugins/platforms/qoffscreen.dll" "$DIR/platforms/"
cp "$QT"/plugins/styles/*.dll "$DIR/styles/" 2>/dev/null || true
todo=("$DIR"/*.exe "$DIR"/platforms/*.dll "$DIR"/styles/*.dll)
declare -A seen
while [ ${#todo[@]} -gt 0 ]; do
  f=${todo[0]}
  todo=("${todo[@]:1}")
  [ -f "$f" ] || continue
  for dll in $($TRIPLE-objdump -p "$f" | sed -n 's/.*DLL Name: //p'); do
    [ -n "${seen[$dll]:-}" ] && continue
    seen[$dll]=1
    for d in "${SEARCH[@]}"; do
      if [ -f "$d/$dll" ]; then
        cp "$d/$dll" "$DIR/"
        todo+=("$DIR/$dll")
        break
      fi
    done
  done
done
