#!/usr/bin/env bash
# clang-tidy's bugprone and performance checks (.clang-tidy) over the C++ sources of
# src/ that changed since BASE, in parallel; fails on any finding.
#   scripts/tidy.sh [BASE]    default BASE: the commit in .ci/tidy-base (the last one
#                             that landed), else HEAD~1
#   scripts/tidy.sh FILE.cpp...  those sources only, changed or not
# Needs build/compile_commands.json (scripts/build.sh build makes it).
set -euo pipefail
cd "$(dirname "$0")/.."
base=${1:-}
files=()
if [[ "$base" == *.cpp ]]; then
  files=("$@")
  base=
  for f in "${files[@]}"; do [ -f "$f" ] || { echo "tidy.sh: no such source: $f" >&2; exit 2; }; done
elif [ -z "$base" ]; then
  base=$(cat .ci/tidy-base 2>/dev/null || true)
  git cat-file -e "${base:-none}^{commit}" 2>/dev/null || base=$(git rev-parse -q --verify 'HEAD~1^{commit}' || true)
  if [ -z "$base" ]; then
    echo "tidy.sh: no earlier commit in this clone to compare with; nothing checked"
    exit 0
  fi
fi
[ -f build/compile_commands.json ] || { echo "tidy.sh: build/compile_commands.json missing (run scripts/build.sh build)" >&2; exit 2; }
if [ -n "$base" ]; then
  mapfile -t files < <(git diff --name-only --diff-filter=d "$base" -- 'src/*.cpp' | sort -u)
  if [ ${#files[@]} -eq 0 ]; then
    echo "tidy.sh: no C++ source changed since $base"
    exit 0
  fi
  echo "tidy.sh: ${#files[@]} file(s) changed since $(git rev-parse --short "$base")"
else
  echo "tidy.sh: ${#files[@]} file(s) named"
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
printf '%s\n' "${files[@]}" |
  xargs -P"${SKYREACH_JOBS:-$(nproc)}" -n1 clang-tidy -p build --quiet >"$out" 2>&1 || status=$?
grep -E "(warning|error):" "$out" | sort -u || true
if [ "$status" -ne 0 ]; then
  echo "tidy.sh: findings above (fix them, or say in a NOLINT comment why the code is right)" >&2
  exit 1
fi
echo "tidy.sh: clean"
