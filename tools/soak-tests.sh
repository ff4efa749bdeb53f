#!/bin/sh
# soak-tests.sh [-n RUNS] [-c CPUS] [-b BUSY] [-j JOBS] [BUILD [CTEST ARGS...]]
# Runs the tests of BUILD (default build) RUNS times (5) on the CPU set CPUS
# (taskset's list, default 0,1) with BUSY busy loops (2) on the same CPUs
# beside them, ctest -j JOBS (the number of CPUs), then prints each test's
# pass count, the ones that did not always pass first. Run by hand (a
# machine as busy as a small CI one), not by make test. CTEST ARGS pick
# tests, e.g. -L web or -R 'e2e_window'.
# Example: tools/soak-tests.sh -n 20 -R '^(web|e2e_window)'
set -u
runs=5 cpus=0,1 busy=2 jobs=""
while getopts n:c:b:j: opt; do
  case "$opt" in
    n) runs="$OPTARG" ;; c) cpus="$OPTARG" ;; b) busy="$OPTARG" ;; j) jobs="$OPTARG" ;;
    *) sed -n '2,9p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build="${1:-build}"
[ $# -gt 0 ] && shift
[ -f "$build/CTestTestfile.cmake" ] || { echo "soak-tests: $build has no tests (make test first)" >&2; exit 2; }
if [ -z "$jobs" ]; then
  jobs=$(taskset -c "$cpus" nproc)
fi
out=$(mktemp -d "${TMPDIR:-/tmp}/soak-tests.XXXXXX")

loops=""
stop_loops() { for p in $loops; do kill "$p" 2>/dev/null; done; loops=""; }
trap 'stop_loops; exit 130' INT TERM
i=0
while [ "$i" -lt "$busy" ]; do
  taskset -c "$cpus" sh -c 'while :; do :; done' &
  loops="$loops $!"
  i=$((i + 1))
done

run=1
while [ "$run" -le "$runs" ]; do
  start=$(date +%s)
  (cd "$build" && taskset -c "$cpus" ctest -j "$jobs" --output-on-failure "$@") > "$out/run$run.log" 2>&1
  end=$(date +%s)
  summary=$(grep -E "tests passed|No tests were found" "$out/run$run.log" | tail -1)
  # A failed test's kept folder, before the next run starts it afresh.
  for kept in "$build"/test-scratch/*; do
    [ -d "$kept" ] && [ "$(basename "$kept")" != unit ] && mv "$kept" "$out/run$run-$(basename "$kept")"
  done
  echo "run $run of $runs: $((end - start)) s: $summary"
  run=$((run + 1))
done
stop_loops

# Each result line: "  3/617 Test  #12: name ......   Passed    0.02 sec".
cat "$out"/run*.log | awk -v runs="$runs" '
  / Test +#[0-9]+: / {
    name = $0; sub(/^.* Test +#[0-9]+: /, "", name); sub(/ .*$/, "", name)
    seen[name]++
    if ($0 ~ / Passed /) passed[name]++
  }
  END {
    for (n in seen) {
      p = passed[n] + 0
      printf "%s%d/%d %s\n", (p < seen[n] ? "0" : "1"), p, seen[n], n
    }
  }' | sort | sed 's/^.//' > "$out/counts"
echo "--- tests that did not always pass:"
awk '{ split($1, a, "/"); if (a[1] != a[2]) print }' "$out/counts"
echo "--- $(awk '{ split($1, a, "/"); if (a[1] == a[2]) n++ } END { print n + 0 }' "$out/counts") tests passed every run; all counts in $out/counts, logs in $out/"
