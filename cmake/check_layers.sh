#!/usr/bin/env bash
# Checks every #include "..." under src/ against the layers of the build: a folder may
# include its own headers and those of the layers it builds on, never one above or beside
# it. The linker catches most wrong includes, but not those of header-only code; this
# catches all of them and names the file and line.
# Usage: check_layers.sh SOURCE_DIR
set -euo pipefail
src="${1:-.}/src"

# What each folder may include, besides itself.
declare -A allowed=(
  [common]=""
  [host]="common"
  [grid]="common"
  [farecheck]="common"
  [forms]="common host grid farecheck"
  [booking]="common host grid farecheck forms"
  [quote]="common host grid farecheck forms booking"
  [exchange]="common host grid farecheck forms booking"
  [farefile]="common host grid farecheck forms booking"
  [training]="common host"
  [net]="common host"
  [com]="common host"
  [hostd]="common host net training"
  [history]="common host grid farecheck forms booking farefile"
  [app]="common host grid farecheck forms booking quote exchange farefile training net com history"
  [common/view]="common"
  [grid/view]="common grid common/view"
  [forms/view]="common host grid forms common/view grid/view"
  [app/gui]="common host grid farecheck forms booking quote exchange farefile training net com history app common/view grid/view forms/view"
)

rules=""
for k in "${!allowed[@]}"; do rules+="$k=${allowed[$k]};"; done

# One pass over every include line: "FILE:LINE:#include "x/y.h"".
cd "$src"
grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' . |
  awk -v rules="$rules" '
    # The layer of a path below src/: "grid/view/x.h" -> grid/view, "host/entry.h" -> host.
    function layer(p,   n, a) {
      n = split(p, a, "/")
      if (n >= 3 && (a[2] == "view" || a[2] == "gui")) return a[1] "/" a[2]
      return a[1]
    }
    BEGIN {
      n = split(rules, r, ";")
      for (i = 1; i <= n; i++) {
        if (r[i] == "") continue
        eq = index(r[i], "=")
        from = substr(r[i], 1, eq - 1)
        known[from] = 1
        m = split(substr(r[i], eq + 1), deps, " ")
        for (j = 1; j <= m; j++) ok[from, deps[j]] = 1
      }
    }
    {
      c1 = index($0, ":"); file = substr($0, 3, c1 - 3)
      rest = substr($0, c1 + 1); c2 = index(rest, ":"); line = substr(rest, 1, c2 - 1)
      inc = rest; sub(/^[^"]*"/, "", inc); sub(/".*$/, "", inc)
      if (index(file, "/") == 0 || index(inc, "/") == 0) next   # main.cpp ties everything together
      from = layer(file); to = layer(inc)
      if (!(from in known)) { printf "src/%s: folder %s has no layer in cmake/check_layers.sh\n", file, from; bad = 1; next }
      if (from == to || ((from, to) in ok)) next
      printf "src/%s:%s: includes %s, but %s may not use %s\n", file, line, inc, from, to
      bad = 1
    }
    END { exit bad }' >&2 || { echo "include layers: FAILED" >&2; exit 1; }
echo "include layers: ok"
