#!/usr/bin/env bash
# Bridge round trips from the page against bare custom-scheme fetches (2000 each).
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
SHELL_WINDOW_BINARY="$build/src/tarnivo" xvfb-run -a -s "-screen 0 1280x1024x24" node "$here/roundtrip.mjs" "$build/src/tarnivo" "${COUNT:-2000}"
