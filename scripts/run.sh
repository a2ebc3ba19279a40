#!/usr/bin/env bash
# Sets up and builds, then starts Velmo Converter with the given arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" "$root/build" >&2
if [ -x "$root/build/bin/velmo" ]; then
  exec "$root/build/bin/velmo" "$@"
fi
exec "$root/build/bin/velmo-batch" "$@"
