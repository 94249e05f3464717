#!/usr/bin/env bash
# Checks that the folders stack without crossing: each folder includes only
# the folders listed for it below (a bare include names a file of the
# including file's own folder). Every crossing is printed as
# "file:line: includes "path" -- folder may include only ..." and the check
# fails. Usage: check_includes.sh [SOURCE_ROOT] (default: this checkout).
set -eu
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
cd "$root"

# folder (most specific first) and the folders its includes may name (the
# common tests may also name the tests' own path helper).
rules=(
  "platform/|platform/"
  "interfaces/|platform/ common/ interfaces/"
  "common/|platform/ interfaces/ common/"
  "tests/common/|platform/ interfaces/ common/ fuzz/ support/TestPaths.h"
  "resources/melody/|platform/ interfaces/ common/ resources/melody/"
  "project/|platform/ interfaces/ common/ project/ resources/melody/"
  "resources/|platform/ interfaces/ common/ resources/"
  "translator/|platform/ interfaces/ common/ translator/"
  "precode/|platform/ interfaces/ common/ precode/"
  "engine/|platform/ interfaces/ common/ project/ resources/ engine/"
  "host/|platform/ interfaces/ common/ project/ host/"
  "outside/|platform/ interfaces/ common/ resources/object/ outside/"
)

# Every quoted include as "file:line:path", checked against the first rule
# whose folder the file lies in.
violations=$(
  find platform interfaces common project resources translator precode engine host outside \
       tests/common -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.cc' \) -print0 2>/dev/null |
    xargs -0 grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' |
    sed 's/^\([^:]*\):\([0-9]*\):.*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1:\2:\3/' | sort |
    awk -F: -v rules="$(printf '%s\n' "${rules[@]}")" '
      BEGIN { n = split(rules, list, "\n") }
      {
        file = $1; target = $3
        if (index(target, "/") == 0) next
        for (i = 1; i <= n; i++) {
          folder = substr(list[i], 1, index(list[i], "|") - 1)
          if (folder != "" && index(file, folder) == 1) break
        }
        if (i > n) next
        allowed = substr(list[i], index(list[i], "|") + 1)
        m = split(allowed, prefixes, " ")
        ok = 0
        for (j = 1; j <= m; j++) if (index(target, prefixes[j]) == 1) { ok = 1; break }
        if (!ok) {
          printf "%s:%s: includes \"%s\" -- %s may include only %s\n", file, $2, target, folder, allowed
        }
      }'
)

if [ -n "$violations" ]; then
  echo "$violations"
  echo "$(echo "$violations" | wc -l) include(s) cross the folder layers."
  exit 1
fi
echo "No include crosses the folder layers."
