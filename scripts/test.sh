#!/bin/sh
# Builds everything and passes the tests: the QtTest suites (each in a fresh HOME, networked ones in their
# own loopback-only namespace) and, with clang, every fuzz target for FUZZ_SECONDS under ASan and UBSan.
set -eu
cd "$(dirname "$0")/.."
ZV_EXTRA_PACKAGES="clang libclang-rt-14-dev" sh scripts/deps.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
# The whole run sits in a namespace without any outside network, in case a test forgets its own.
unshare -n sh -c 'ip link set lo up; cd build && ctest --output-on-failure -j '"$jobs"

if command -v clang++ >/dev/null 2>&1; then
  cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DZV_FUZZ=ON
  cmake --build build-fuzz -j "$jobs"
  seconds=${FUZZ_SECONDS:-20}
  for fuzzer in build-fuzz/bin/fuzz_*; do
    name=$(basename "$fuzzer")
    corpus=build-fuzz/corpus/$name
    mkdir -p "$corpus"
    echo "== $name for ${seconds}s"
    seeds=""
    [ -d fuzz/seeds/"$name" ] && seeds=fuzz/seeds/"$name"
    unshare -n "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 -print_final_stats=0 \
      -artifact_prefix=build-fuzz/ "$corpus" $seeds 2>build-fuzz/"$name".log \
      || { tail -n 40 build-fuzz/"$name".log; echo "FAILED: $name"; exit 1; }
  done
fi
echo "All tests passed."
