#!/usr/bin/env bash
# Sets up, builds and runs every test (under a virtual display), then runs
# them once more in a build with AddressSanitizer (and its leak checker): the
# windows and the preview too, since they own players and decoding threads.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" "$root/build"
jobs=$(nproc 2>/dev/null || echo 2)

status=0
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$root/build" -j "$jobs" --output-on-failure --timeout 600 || status=$?

echo "== every test program once more under AddressSanitizer =="
asan="$root/build-asan"
cmake -S "$root" -B "$asan" -DVELMO_ASAN=ON -DVELMO_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$asan" -j "$jobs" --target test_platform test_core test_tools test_shared test_preview test_app \
  velmo velmo-batch fake-ffmpeg
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0"
# The programs run side by side, the longest one split into shards, each into
# a log of its own that is shown when it fails.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
runs=()
start() { # program shards
  local i
  for ((i = 0; i < $2; i++)); do
    GTEST_TOTAL_SHARDS=$2 GTEST_SHARD_INDEX=$i "$asan/bin/$1" --gtest_brief=1 >"$logs/$1-$i.log" 2>&1 &
    runs+=("$!:$1-$i")
  done
}
start test_core 4
start test_platform 1
start test_tools 1
start test_shared 1
start test_preview 1
start test_app 2
for run in "${runs[@]}"; do
  if wait "${run%%:*}"; then
    echo "passed: ${run#*:}"
  else
    status=1
    echo "FAILED under AddressSanitizer: ${run#*:}"
    cat "$logs/${run#*:}.log"
  fi
done
exit $status
