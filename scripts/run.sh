#!/usr/bin/env bash
# Sets up and builds, then starts Velmo Converter with the given arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Only what runs: the window, the windowless driver and the link to ffmpeg
# beside them. scripts/test.sh builds the tests and benchmarks.
targets=(velmo velmo-batch ffmpeg_link)
"$root/scripts/setup.sh" "${targets[@]/#/--target=}" "$root/build" >&2
if [ -x "$root/build/bin/velmo" ]; then
  exec "$root/build/bin/velmo" "$@"
fi
exec "$root/build/bin/velmo-batch" "$@"
