#!/bin/sh
# Runs every fuzz target for its share of SECONDS, each on WORKERS processes
# (libFuzzer's fork mode), from the seeds and kept faults in the repo:
#   tools/run-fuzzers.sh BUILD SECONDS WORKERS
# New inputs go to BUILD/corpus-new/<target>/, a crash's input to
# BUILD/crashes/. The first crash stops the run with a failure.
set -eu
BUILD="$1"; SECONDS_TOTAL="$2"; WORKERS="$3"
# The player gets three ninths of the time (it plays every input for 20 s
# of machine time); the source decoder, the source parser, the VGM reader,
# the ANSI interpreter, the key script and the VGM writer a ninth each.
share() { echo $(( $1 * SECONDS_TOTAL / 9 > 0 ? $1 * SECONDS_TOTAL / 9 : 1 )); }
mkdir -p "$BUILD/crashes"
for spec in module:3:65528 source_decode:1:65528 source_parse:1:262112 vgm:1:65528 ansi:1:262144 keys:1:1024 vgm_write:1:65528; do
  target=${spec%%:*}; rest=${spec#*:}; parts=${rest%%:*}; max_len=${rest#*:}
  mkdir -p "$BUILD/corpus-new/$target"
  echo "== fuzz_$target: $(share "$parts") s on $WORKERS workers, inputs up to $max_len bytes"
  "$BUILD/fuzz_$target" -fork="$WORKERS" -max_total_time="$(share "$parts")" -timeout=10 -rss_limit_mb=2048 \
    -max_len="$max_len" -artifact_prefix="$BUILD/crashes/$target-" -print_final_stats=1 \
    "$BUILD/corpus-new/$target" "fuzz/corpus/$target" "fuzz/regressions/$target"
done
