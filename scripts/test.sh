#!/usr/bin/env bash
# Sets up, builds and runs every test (under a virtual display), then runs the
# probing tests once more in a build with AddressSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" "$root/build"
jobs=$(nproc 2>/dev/null || echo 2)

status=0
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$root/build" -j "$jobs" --output-on-failure --timeout 600 || status=$?

echo "== probing under AddressSanitizer =="
cmake -S "$root" -B "$root/build-asan" -DVELMO_ASAN=ON -DVELMO_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$root/build-asan" -j "$jobs" --target test_platform
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
  LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0" \
  "$root/build-asan/bin/test_platform" --gtest_filter='*MediaInfo*' --gtest_brief=1 || status=$?
exit $status
