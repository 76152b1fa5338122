#!/usr/bin/env bash
# Checks the C++ files a branch changes: clang-format must leave them as they
# are, and clang-tidy (the checks of .clang-tidy) must find nothing in them.
# A branch's changes are those since its merge base with main (MV_LINT_BASE
# names another base); on main itself, those of the last commit. Only changed
# files are checked so that work going on in other branches is not held up
# by files it has not touched; `--all` checks the whole tree.
# Needs a configured build (MV_LINT_BUILD, default build/) for its
# compile_commands.json; the compiler's own warnings are the build's business
# (-Wno-error: a CI build's -Werror is not turned on clang's other warnings).
#
#   tools/lint.sh [--all]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${MV_LINT_BUILD:-build}
jobs=$(nproc)

base=${MV_LINT_BASE:-}
if [[ -z $base ]]; then
  for ref in origin/main main; do
    base=$(git merge-base HEAD "$ref" 2>/dev/null) && break
  done
  if [[ -z $base || $base == "$(git rev-parse HEAD)" ]]; then
    # the empty tree when there is no earlier commit
    base=$(git rev-parse -q --verify HEAD~1 || git hash-object -t tree /dev/null)
  fi
fi

if [[ ${1:-} == --all ]]; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(git diff --name-only --diff-filter=ACMR "$base" -- '*.cpp' '*.h')
fi
if [[ ${#files[@]} -eq 0 ]]; then
  echo "lint: no C++ file changed since $(git rev-parse --short "$base")"
  exit 0
fi
echo "lint: ${#files[@]} files"

status=0
echo "== clang-format"
clang-format --dry-run --Werror "${files[@]}" || status=1

echo "== clang-tidy"
# A header is checked through the sources that include it, its findings
# reported only for the changed headers themselves.
sources=()
headers=()
for file in "${files[@]}"; do
  case $file in
  *.cpp) sources+=("$file") ;;
  *.h)
    headers+=("$(printf '%s' "$PWD/$file" | sed 's/[.[\*^$()+?{|]/\\&/g')")
    sibling=${file%.h}.cpp
    if [[ -f $sibling ]]; then
      sources+=("$sibling")
    else
      sources+=($(git grep -l "#include \"$file\"" -- '*.cpp' | head -1 || true))
    fi
    ;;
  esac
done
# What this build compiles (the windows need MV_WITH_QT), and the fuzz
# targets, which only a clang build with MV_FUZZ compiles but which need
# nothing beyond the tree's headers: they get a database of their own. The
# benches' sources are their scripts' business.
built=()
fuzz=()
while read -r source; do
  if grep -qF "\"file\": \"$PWD/$source\"" "$build/compile_commands.json"; then
    built+=("$source")
  elif [[ $source == fuzz/*.cpp ]]; then
    fuzz+=("$source")
  fi
done < <(printf '%s\n' "${sources[@]}" | sort -u)
fuzzdb=$build/lint-fuzz
if [[ ${#fuzz[@]} -gt 0 ]]; then
  mkdir -p "$fuzzdb"
  for source in "${fuzz[@]}"; do
    printf '{"directory": "%s", "file": "%s", "command": "c++ -std=c++20 -I%s -I%s -c %s"}\n' \
      "$PWD" "$PWD/$source" "$PWD" "$PWD/$(dirname "$source")" "$PWD/$source"
  done | paste -sd, | sed 's/^/[/; s/$/]/' >"$fuzzdb/compile_commands.json"
fi
if [[ ${1:-} == --all ]]; then
  filter="^$PWD/($(git ls-files '*.h' | cut -d/ -f1 | sort -u | paste -sd'|'))/"
else
  filter=$(IFS='|'; echo "${headers[*]:-^\$}")
fi
tidy() { # database sources...
  local db=$1
  shift
  [[ $# -gt 0 ]] || return 0
  printf '%s\n' "$@" |
    xargs -P "$jobs" -n 1 clang-tidy -p "$db" --quiet --header-filter="$filter" \
      --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-error \
      2> >(grep -v ' warnings\? generated\.$' >&2)
}
tidy "$build" "${built[@]}" || status=1
tidy "$fuzzdb" "${fuzz[@]}" || status=1
exit $status
