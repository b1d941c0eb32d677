#!/usr/bin/env bash
# Start-up time and memory of the shell beside a bare WebKitGTK program (10 runs each).
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
SHELL_WINDOW_BINARY="$build/src/tarnivo" xvfb-run -a -s "-screen 0 1280x1024x24" node "$here/startup.mjs" \
  "$build/src/tarnivo" "$build/bench/bare_webkit" "$here/../expo-dist" "${RUNS:-10}"
