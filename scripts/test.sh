#!/bin/sh
# Builds everything and passes every check, printing the time of each stage:
#   0. every C++ file as clang-format would leave it (.clang-format);
#   1. a build with tests and benchmarks off, installed into a scratch folder (the libraries must find each
#      other there);
#   2. the full build and the QtTest suites (each in a fresh HOME, networked ones in their own loopback-only
#      namespace);
#   3. one clang build with ASan and UBSan that serves the suites and the fuzz targets; the suites again;
#   4. a ThreadSanitizer build of the programs labelled "threads", and those programs;
#   5. every fuzz target for FUZZ_SECONDS (default 20), several at once; an input that takes 25 s counts
#      as a hang; FUZZ_SECONDS=0 skips fuzzing.
set -eu
cd "$(dirname "$0")/.."
ZV_EXTRA_PACKAGES="clang libclang-rt-14-dev clang-format-14" sh scripts/deps.sh
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-20}
begin=$(date +%s)

stage() {
  name=$1
  shift
  started=$(date +%s)
  echo "== $name"
  "$@"
  echo "== $name: $(($(date +%s) - started)) s"
}

# The suites of one build, in a namespace without any outside network in case a test forgets its own.
run_suites() {
  unshare -n sh -c 'ip link set lo up; cd "$1" && shift && ctest --output-on-failure -j "$@"' sh "$@"
}

format_check() {
  find platform libs tolv_remote tests bench fuzz resources -name '*.cpp' -o -name '*.h' |
    xargs clang-format-14 --dry-run -Werror
}

tests_off_build() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_TESTS=OFF -DZV_BENCH=OFF
  cmake --build build -j "$jobs"
  rm -rf build/install-check
  cmake --install build --prefix "$PWD/build/install-check" >/dev/null
  if ldd build/install-check/lib/libZVK_widgets.so | grep "not found"; then
    echo "FAILED: the installed libraries do not find each other"
    return 1
  fi
}

full_build() {
  cmake -S . -B build -DZV_TESTS=ON -DZV_BENCH=ON
  cmake --build build -j "$jobs"
}

sanitizer_build() {
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DZV_FUZZ=ON \
    -DZV_BENCH=OFF
  cmake --build build-asan -j "$jobs"
}

thread_sanitizer() {
  cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DZV_SANITIZE=thread \
    -DZV_BENCH=OFF
  # Test and program names are the same, so the labelled tests name the targets to build.
  targets=$(cd build-tsan && ctest -N -L threads | sed -n 's/^ *Test *#[0-9]*: //p')
  cmake --build build-tsan -j "$jobs" --target $targets
  run_suites build-tsan "$jobs" -L threads
}

# One fuzz target: $1 the program, $2 the seconds.
fuzz_one='
  name=$(basename "$1")
  corpus=build-asan/corpus/$name
  mkdir -p "$corpus"
  seeds=
  [ -d fuzz/seeds/"$name" ] && seeds=fuzz/seeds/$name
  if unshare -n "$1" -max_total_time="$2" -timeout=25 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=0 \
      -artifact_prefix=build-asan/"$name"- "$corpus" $seeds >build-asan/"$name".log 2>&1; then
    echo "   $name: no findings"
  else
    tail -n 40 build-asan/"$name".log
    echo "FAILED: $name"
    exit 1
  fi'

fuzz_all() {
  ls build-asan/bin/fuzz_* | xargs -P "$jobs" -I{} sh -c "$fuzz_one" sh {} "$fuzz_seconds"
}

stage "formatting" format_check
stage "build with tests off, installed" tests_off_build
stage "full build" full_build
stage "tests" run_suites build "$jobs"
stage "ASan and UBSan build" sanitizer_build
stage "tests under ASan and UBSan" run_suites build-asan "$jobs"
stage "ThreadSanitizer over the threaded tests" thread_sanitizer
if [ "$fuzz_seconds" -gt 0 ]; then
  stage "fuzzing, ${fuzz_seconds} s a target" fuzz_all
else
  echo "== fuzzing skipped (FUZZ_SECONDS=0)"
fi
echo "All checks passed in $(($(date +%s) - begin)) s."
